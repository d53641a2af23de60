"""What the tests of the scripts' Python share: the module folders on the import path and a quiet
gurobipy environment."""
import os
import pathlib
import sys

import pytest

ROOT = pathlib.Path(__file__).resolve().parents[2]

# The modules the scripts carry import each other and the numerical rules by name: their folders,
# and the folder of numeric_rules.py, which the build makes from the table (CTest names it).
MODULE_FOLDERS = [ROOT / "src" / folder / "python"
                  for folder in ("sparse_emitter", "grb_emitter", "shared_types",
                                 "platform/solve_runner")]
RULES_FOLDER = pathlib.Path(os.environ.get("ZELMAR_NUMERIC_RULES_DIR")
                            or ROOT / "build" / "src" / "shared_types" / "numeric_rules")
for folder in MODULE_FOLDERS + [RULES_FOLDER]:
    if str(folder) not in sys.path:
        sys.path.insert(0, str(folder))


@pytest.fixture
def env():
    """A quiet gurobipy environment for one test (skipped where gurobipy is missing)."""
    gp = pytest.importorskip("gurobipy")
    e = gp.Env(empty=True)
    e.setParam("OutputFlag", 0)
    e.start()
    yield e
    e.dispose()
