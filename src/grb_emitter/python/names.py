"""Names of a Gurobi script's columns.

A column of the model is known by its model name, the declared name with its key
("z[a,b]", as gurobipy itself would write it): the solution is reported under that name,
taken from the key, never read back from the solver. gurobipy is given a name for reading
only (log, LP files): the model name in ASCII, shortened where Gurobi's limit of 255
characters would be passed, and unique among the names the script gave the model.
"""
import gurobipy as gp

# Gurobi's limit on the length of a name.
_ZM_NAME_LIMIT = 255


def _zm_column_name(base, key):
    parts = key if isinstance(key, tuple) else (key,)
    return base + '[' + ','.join(str(p) for p in parts) + ']'


# The name gurobipy is given for `name` in `model`.
def _zm_solver_name(model, name):
    given = getattr(model, '_zm_names', None)
    if given is None:
        given = model._zm_names = set()
    text = name.encode('ascii', 'backslashreplace').decode('ascii')
    if len(text) > _ZM_NAME_LIMIT or text in given:
        stem = text[:_ZM_NAME_LIMIT - 24]
        n = len(given)
        text = stem + '~' + str(n)
        while text in given:
            n += 1
            text = stem + '~' + str(n)
    given.add(text)
    return text


# The columns of decision variable `base` over `index` (each key's model name told apart from
# the others'), added to `model`.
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
        names.append(_zm_solver_name(model, name))
    return model.addVars(keys, name=names, **options)


# The model name of each column of the declared variables ((name, Var or tupledict) pairs), by
# its index.
def _zm_model_names(declared):
    names = {}
    for base, columns in declared:
        if isinstance(columns, gp.tupledict):
            for key, column in columns.items():
                names[column.index] = _zm_column_name(base, key)
        else:
            names[columns.index] = base
    return names

