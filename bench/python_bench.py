#!/usr/bin/python3
"""The Python side of python_bench: late-bound calls through the module `vexlan256`.

usage: python_bench.py serve helper|buildaddress CALLS

Makes the objects (and, for buildaddress, the two filled host dictionaries, as a page
keeps them) and warms up with CALLS calls; then, for each line read from standard
input, calls the member CALLS times and prints the seconds the calls took. One
interpreter serves every iteration of a benchmark, as the C++ side runs warm in one
process.
"""
import sys
import time

import vexlan256

# The captions and switches a page caches, keyed as the library's dictionaries are; the
# same as python_bench.cpp's.
CAPTIONS = {
    "Display Name": "Display Name:", "DisplayName": "Display Name:",
    "Differentiator": "Differentiator:", "Address1": "Address:", "Address2": "", "Address3": "",
    "Town": "Town", "County": "County", "PostCode": "PostCode", "Country": "Country",
    "MainLocation": "Main Location:", "LocationComments": "Comments:",
}
CONFIG = {
    "globalShowLabel": "False", "globalLabelsMyIPOnly": "False", "globalEnablePaf": "False",
    "globalDisplayAsReadOnly": "0",
}


def helper(calls):
    h = vexlan256.CreateObject("vexlan256.Helper")

    def run():
        start = time.perf_counter()
        for _ in range(calls):
            h.returnSQLFriendlyString("O'Brien")
        return time.perf_counter() - start
    return run


def buildaddress(calls):
    a = vexlan256.CreateObject("vexlan256.address")
    a.TextID(1)
    a.appDictShowText({f"General{k}1": v for k, v in CAPTIONS.items()})
    a.appDictWebConfig(dict(CONFIG))

    def run():
        start = time.perf_counter()
        for _ in range(calls):
            a.BuildAddress(detailsbitwise=4 | 8 | 16 | 32 | 64 | 128 | 512 | 2048,
                           mandatorybitwise=4 | 64 | 512, sfDisplayName="12 High St, Leeds",
                           sfDifferentiator="Home", sfAdd1="12 High St", sfAdd2="Headingley",
                           sfAdd3="", sfTown="Leeds", sfCounty="West Yorkshire",
                           sfPostcode="LS1 4AB", sfMain="Y", sfEntityType="I", sfSysRef=1201,
                           sfLocRef=3407, sfComments="Side door")
        return time.perf_counter() - start
    return run


if __name__ == "__main__":
    mode, what, calls = sys.argv[1], sys.argv[2], int(sys.argv[3])
    assert mode == "serve", __doc__
    batch = globals()[what](calls)
    batch()  # warm-up
    for _ in sys.stdin:
        print(f"{batch():.9f}", flush=True)
