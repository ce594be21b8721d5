#!/usr/bin/env python3
"""scripts/verifier-couches on small trees of its own: each case a tree, the exit status and
the lines the script must print."""
import os
import subprocess
import sys
import tempfile

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "verifier-couches")


def arbre(racine, fichiers, chaine):
    fichiers = dict(fichiers)
    fichiers["docs/architecture.md"] = "<!-- couches -->\n" + "\n".join(chaine) + "\n<!-- /couches -->\n"
    for chemin, texte in fichiers.items():
        os.makedirs(os.path.dirname(os.path.join(racine, chemin)), exist_ok=True)
        with open(os.path.join(racine, chemin), "w", encoding="utf-8") as f:
            f.write(texte)


BAS = {"platform/core/CMakeLists.txt": "kv_library(platform_core A.cpp)\n", "platform/core/A.h": "#pragma once\n"}
CAS = [
    ("lien derrière une inclusion", {
        **BAS,
        "console/ui/CMakeLists.txt": "kv_library(console_ui B.cpp)\nkv_link(console_ui PRIVATE platform_core)\n",
        "console/ui/B.cpp": '#include "platform/core/A.h"\n',
    }, ["platform/core", "console/ui"], 0, ["0 faute", "toutes liées"]),
    ("lien sans inclusion", {
        **BAS,
        "console/ui/CMakeLists.txt": "kv_library(console_ui B.cpp)\n# For convenience.\n"
                                     "target_link_libraries(console_ui PUBLIC platform_core)\n",
        "console/ui/B.cpp": "int b;\n",
    }, ["console/ui, platform/core"], 1, ["lien sans inclusion : console/ui -> platform/core", "1 faute(s)"]),
    ("inclusion sans lien", {
        **BAS,
        "console/ui/CMakeLists.txt": "kv_library(console_ui B.cpp)\n",
        "console/ui/B.cpp": '#include "platform/core/A.h"\n',
    }, ["platform/core", "console/ui"], 1, ["inclusion sans lien : console/ui -> platform/core", "1 faute(s)"]),
    ("inclusion atteinte par le lien PUBLIC d'un lien", {
        **BAS,
        "console/framework/CMakeLists.txt": "kv_library(console_framework C.cpp)\nkv_link(console_framework PUBLIC platform_core)\n",
        "console/framework/C.h": '#include "platform/core/A.h"\n',
        "console/ui/CMakeLists.txt": "kv_library(console_ui B.cpp)\nkv_link(console_ui PUBLIC console_framework)\n",
        "console/ui/B.cpp": '#include "console/framework/C.h"\n#include "platform/core/A.h"\n',
    }, ["platform/core", "console/framework", "console/ui"], 0, ["toutes liées"]),
    ("cycle", {
        "console/a/CMakeLists.txt": "kv_library(console_a A.cpp)\nkv_link(console_a PUBLIC console_b)\n",
        "console/a/A.h": '#include "console/b/B.h"\n',
        "console/b/CMakeLists.txt": "kv_library(console_b B.cpp)\nkv_link(console_b PUBLIC console_a)\n",
        "console/b/B.h": '#include "console/a/A.h"\n',
    }, ["console/a, console/b"], 1, ["cycle entre dossiers : console/a <-> console/b", "1 faute(s)"]),
]


def main():
    echecs = 0
    for nom, fichiers, chaine, statut, attendus in CAS:
        with tempfile.TemporaryDirectory() as racine:
            arbre(racine, fichiers, chaine)
            r = subprocess.run([sys.executable, SCRIPT, "--racine", racine], capture_output=True, text=True)
        # A clean tree's last line counts no fault; "0 faute" stands for it.
        sortie = r.stdout + ("0 faute\n" if r.returncode == 0 else "")
        manquants = [a for a in attendus if a not in sortie]
        if r.returncode != statut or manquants:
            print(f"ÉCHEC {nom} : statut {r.returncode} (attendu {statut}), manque {manquants}\n{r.stdout}{r.stderr}")
            echecs += 1
        else:
            print(f"ok {nom}")
    return 1 if echecs else 0


if __name__ == "__main__":
    sys.exit(main())
