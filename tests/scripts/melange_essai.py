#!/usr/bin/env python3
"""scripts/ctest-melange on a planted order dependence (tests/scripts/ordre/OrdrePlante.cpp:
a case that leaves a global changed, and one before it that needs it untouched), run through
CTest as the release tests are: the declared order passes, some seeds fail it, a failure
names its seed with a command that replays the same verdict, and a seed the run drew itself
is said and replays too.

  melange_essai.py PROGRAM   the fixture program, built beside the tests
"""
import os
import re
import shlex
import subprocess
import sys
import tempfile

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "ctest-melange")


def fixture_seule(programme, graine):
    """The fixture's verdict at a seed run by itself (True: passed)."""
    env = dict(os.environ, GTEST_SHUFFLE="1", GTEST_RANDOM_SEED=str(graine))
    return subprocess.run([programme], env=env, capture_output=True).returncode == 0


def melange(dossier, *options, env=None):
    r = subprocess.run([SCRIPT, *options, "--test-dir", dossier, "--output-on-failure"],
                       capture_output=True, text=True, env=env)
    return r.returncode, r.stdout + r.stderr


def main():
    programme = os.path.abspath(sys.argv[1])
    fautes = []

    def verifier(condition, message):
        if not condition:
            fautes.append(message)

    env_sans = {k: v for k, v in os.environ.items() if k not in ("GTEST_SHUFFLE", "GTEST_RANDOM_SEED", "KV_GRAINE")}
    verifier(subprocess.run([programme], env=env_sans, capture_output=True).returncode == 0,
             "the fixture fails in its declared order")
    verdicts = {g: fixture_seule(programme, g) for g in range(1, 41)}
    echouees = [g for g, ok in verdicts.items() if not ok]
    passees = [g for g, ok in verdicts.items() if ok]
    verifier(echouees, "no seed of 1 to 40 runs the case that leaves the global changed first")
    verifier(passees, "no seed of 1 to 40 keeps the declared order of the two cases")
    if fautes:
        print("\n".join(fautes))
        return 1

    with tempfile.TemporaryDirectory() as dossier:
        with open(os.path.join(dossier, "CTestTestfile.cmake"), "w") as f:
            f.write(f'add_test(ordre "{programme}")\n')

        statut, sortie = melange(dossier, "--graine", "0", env=env_sans)
        verifier(statut == 0, f"the declared order failed through ctest:\n{sortie}")

        mauvaise = echouees[0]
        statut, sortie = melange(dossier, "--graine", str(mauvaise), env=env_sans)
        verifier(statut != 0, f"seed {mauvaise} passed through ctest, alone it fails:\n{sortie}")
        m = re.search(r"replay: (.*)$", sortie, re.M)
        verifier(m and f"GTEST_RANDOM_SEED={mauvaise} " in m.group(1), f"the failure names no replay at seed {mauvaise}:\n{sortie}")
        if m:
            mots = shlex.split(m.group(1))
            env = dict(env_sans, **dict(mot.split("=", 1) for mot in mots if re.match(r"^[A-Z_]+=", mot)))
            commande = [mot for mot in mots if not re.match(r"^[A-Z_]+=", mot)]
            rejouee = subprocess.run(commande, env=env, capture_output=True, text=True)
            verifier(rejouee.returncode != 0, f"the replay of seed {mauvaise} passed:\n{rejouee.stdout}")

        bonne = passees[0]
        statut, sortie = melange(dossier, "--graine", str(bonne), env=env_sans)
        verifier(statut == 0, f"seed {bonne} failed through ctest, alone it passes:\n{sortie}")

        # KV_GRAINE stands for --graine (scripts/test's replay).
        statut, _ = melange(dossier, env=dict(env_sans, KV_GRAINE=str(mauvaise)))
        verifier(statut != 0, f"KV_GRAINE={mauvaise} did not replay its failure")

        # A seed drawn by the run is said, and gives the same verdict again.
        for _ in range(3):
            statut, sortie = melange(dossier, env=env_sans)
            m = re.search(r"shuffled order, seed (\d+)", sortie)
            verifier(m, f"a drawn seed was not said:\n{sortie}")
            if m:
                verifier((statut == 0) == fixture_seule(programme, int(m.group(1))),
                         f"the drawn seed {m.group(1)} gave another verdict alone")

        statut, sortie = melange(dossier, "--graine", "abc", env=env_sans)
        verifier(statut == 2 and "not a number" in sortie, f"a seed that is no number was taken:\n{sortie}")

    print("\n".join(fautes) if fautes else "melange_essai: ok")
    return 1 if fautes else 0


if __name__ == "__main__":
    sys.exit(main())
