"""A fault of the model that only the script can find (it depends on what the script gathers from
a row's terms): raised with the generators' message at the place of the model's statement, which
the host shows with the model's line."""


class _ZmrModelFault(ValueError):
    """The fault `message` of the statement at `line`, `column` of the model; `model_fault`
    holds the three for the host, which shows the model's line with it."""

    def __init__(self, message, line, column):
        super().__init__('Model error at line %d, column %d: %s' % (line, column, message))
        self.model_fault = (message, line, column)


# The error of `message` at `place` ((line, column) of the model's statement, or None where the
# model gives it none).
def _zmr_fault(message, place):
    if place is None:
        return ValueError(message)
    return _ZmrModelFault(message, place[0], place[1])
