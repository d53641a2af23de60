"""Names of a Gurobi script's columns.

A column of the model is known by its model name, the declared name with its key
("z[a,b]", as gurobipy itself would write it): the solution is reported under that name,
taken from the key, never read back from the solver. gurobipy is given a name for reading
only (log, LP files): the model name in ASCII, shortened where Gurobi's limit of 255
characters would be passed, and unique.
"""
# What the script binds before these lines, for Python tools only: gurobipy as gp.
gp = None
# zelmar-embed: begin
# Model names of columns, and the names gurobipy is given for them.
_ZM_NAME_LIMIT = 255
_zm_solver_names = set()


def _zm_column_name(base, key):
    parts = key if isinstance(key, tuple) else (key,)
    return base + '[' + ','.join(str(p) for p in parts) + ']'


def _zm_solver_name(name):
    text = name.encode('ascii', 'backslashreplace').decode('ascii')
    if len(text) > _ZM_NAME_LIMIT or text in _zm_solver_names:
        stem = text[:_ZM_NAME_LIMIT - 24]
        n = len(_zm_solver_names)
        text = stem + '~' + str(n)
        while text in _zm_solver_names:
            n += 1
            text = stem + '~' + str(n)
    _zm_solver_names.add(text)
    return text


def _zm_add_vars(model, base, index, **options):
    keys = list(index)
    seen = set()
    names = []
    for key in keys:
        name = _zm_column_name(base, key)
        if name in seen:
            raise ValueError(
                "Duplicate column name '" + name + "': decision variable '" + base
                + "' at index " + repr(key) + ' is named like an earlier column, so the two could'
                ' not be told apart in the solution; rename a variable or use index values that'
                ' print differently')
        seen.add(name)
        names.append(_zm_solver_name(name))
    return model.addVars(keys, name=names, **options)


def _zm_model_names(declared):
    names = {}
    for base, columns in declared:
        if isinstance(columns, gp.tupledict):
            for key, column in columns.items():
                names[column.index] = _zm_column_name(base, key)
        else:
            names[columns.index] = base
    return names
