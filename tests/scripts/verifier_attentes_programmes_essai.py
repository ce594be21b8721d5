#!/usr/bin/env python3
"""scripts/verifier-attentes-programmes on small trees of its own: each case a tree, the exit
status and the lines the script must print."""
import os
import subprocess
import sys
import tempfile

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "verifier-attentes-programmes")


def arbre(racine, fichiers, liste):
    fichiers = dict(fichiers)
    fichiers["scripts/attentes-programmes.txt"] = "# The list.\n" + liste
    for chemin, texte in fichiers.items():
        os.makedirs(os.path.dirname(os.path.join(racine, chemin)), exist_ok=True)
        with open(os.path.join(racine, chemin), "w", encoding="utf-8") as f:
            f.write(texte)


AIDE = {
    "framework/core/I_Attente.h": "void AttendreAvecDelai(IAttente* AAttente, std::int64_t ADelai);\n",
    "framework/core/AttenteBloquante.cpp": "void AttendreAvecDelai(IAttente* A, std::int64_t D)\n{\n  A->Attendre(c.get(), D);\n}\n",
}
LISTE = "framework/core/AttenteBloquante.cpp 1  # the helper\n"
CAS = [
    ("seules les attentes de la liste", {
        **AIDE,
        "relay/A.cpp": "// A->Attendre(c, 0) said in a comment only.\nvoid f() { boucle->Poster(g); }\n",
    }, LISTE, 0, ["0 faute : 1 attente(s), toutes dans la liste"]),
    ("attente plantée dans un fichier hors de la liste", {
        **AIDE,
        "relay/login/B.cpp": "void f()\n{\n  FAttente->Attendre(condition.get(), 100);\n}\n",
    }, LISTE, 1, ["attente hors de la liste : relay/login/B.cpp en a 1, la liste 0", "1 faute(s)"]),
    ("pause avec délai plantée dans la console", {
        **AIDE,
        "console/servers/C.cpp": "void f() { AttendreAvecDelai(FAttente.get(), 250); }\n",
    }, LISTE, 1, ["attente hors de la liste : console/servers/C.cpp en a 1, la liste 0"]),
    ("une attente de plus dans un fichier de la liste", {
        **AIDE,
        "platform/core/D.cpp": "void f() { p->Attendre(); }\nvoid g() { q->Attendre(); }\n",
    }, LISTE + "platform/core/D.cpp 1\n", 1, ["attente hors de la liste : platform/core/D.cpp en a 2, la liste 1"]),
    ("liste plus longue que le code", {
        **AIDE,
        "framework/peers/E.cpp": "void f() { Poster(g); }\n",
    }, LISTE + "framework/peers/E.cpp 2\n", 1, ["liste à réduire : framework/peers/E.cpp en a 0, la liste 2"]),
    ("les essais et les outils ne sont pas lus", {
        **AIDE,
        "tests/relay/F.cpp": "void f() { FAttente->Attendre(c, 0); }\n",
        "tools/G.cpp": "void f() { AttendreAvecDelai(a, 10); }\n",
    }, LISTE, 0, ["toutes dans la liste"]),
]


def main():
    echecs = 0
    for nom, fichiers, liste, statut, attendus in CAS:
        with tempfile.TemporaryDirectory() as racine:
            arbre(racine, fichiers, liste)
            r = subprocess.run([sys.executable, SCRIPT, "--racine", racine], capture_output=True, text=True)
        manquants = [a for a in attendus if a not in r.stdout]
        if r.returncode != statut or manquants:
            print(f"ÉCHEC {nom} : statut {r.returncode} (attendu {statut}), manque {manquants}\n{r.stdout}{r.stderr}")
            echecs += 1
        else:
            print(f"ok {nom}")
    return 1 if echecs else 0


if __name__ == "__main__":
    sys.exit(main())
