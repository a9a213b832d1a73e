#!/usr/bin/env python3
"""Outside oracle of the working-day helpers: numpy's business-day functions
(Monday to Friday, no holidays) on random civil day numbers.

Prints one case a line: day, count (a float, repr), second day, then the
expected next working day, first working day after, day after adding the
count, day after moving back by the count, and working days between the two
days. Days are counted from 1970-01-01, as numpy's datetime64[D] does."""
import math
import sys

import numpy as np

N = int(sys.argv[1]) if len(sys.argv) > 1 else 10000
rng = np.random.default_rng(20260307)

jours = rng.integers(-250000, 250000, N)
secondes = jours + rng.integers(-40, 400, N)
# Counts: small halves and fractions, whole numbers, a few very large.
comptes = []
for i in range(N):
    k = i % 4
    if k == 0:
        comptes.append(float(rng.integers(0, 12)) / 2)
    elif k == 1:
        comptes.append(float(rng.uniform(-2, 40)))
    elif k == 2:
        comptes.append(float(rng.integers(0, 4000)))
    else:
        comptes.append(float(rng.uniform(0, 3e6)))


def d64(j):
    return np.datetime64(int(j), "D")


def entier(d):
    return int(d.astype("datetime64[D]").astype(np.int64))


for j, x, j2 in zip(jours, comptes, secondes):
    j, j2 = int(j), int(j2)
    prochain = entier(np.busday_offset(d64(j), 0, roll="forward"))
    apres = entier(np.busday_offset(d64(j + 1), 0, roll="forward"))
    n = math.ceil(x)
    ajoute = j if n <= 1 else entier(np.busday_offset(d64(j + 1), n - 2, roll="forward"))
    recule = j if n <= 0 else entier(np.busday_offset(d64(j - 1), -(n - 1), roll="backward"))
    entre = 0 if j2 <= j else int(np.busday_count(d64(j + 1), d64(j2 + 1)))
    print(j, repr(x), j2, prochain, apres, ajoute, recule, entre)
