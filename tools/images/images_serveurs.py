#!/usr/bin/env python3
"""Draws the server bar's pictures: the state diodes, the scroll arrows and the relay's icon.

Usage: images_serveurs.py OUT_DIR

Same drawing as images_console.py (zlib only, PNG).
console/servers/ressources/console_servers.qrc lists the pictures by name.
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from images_console import Image  # noqa: E402

VERT, ROUGE, BLANC = (30, 170, 60), (215, 30, 40), (255, 255, 255)
BLEU, BLEU_CLAIR, GRIS = (0, 90, 160), (120, 180, 230), (230, 230, 230)


def diode(couleur):
    i = Image(12, 12)
    i.disque(6, 6, 5.2, couleur)
    i.disque(4.5, 4.5, 1.4, tuple(min(255, c + 90) for c in couleur))
    return i


def fleche(haut):
    i = Image(20, 12)
    pointe, base = (2.5, 9.5) if haut else (9.5, 2.5)
    i.trait([(4, base), (10, pointe), (16, base)], 2.6, BLANC)
    return i


def icone_relais():
    # Two machines joined by a link: what the relay stands between.
    i = Image(48, 48)
    for x in (4, 28):
        i.rect(x, 10, x + 16, 26, BLEU)
        i.rect(x + 2, 12, x + 14, 24, BLEU_CLAIR)
        i.rect(x + 6, 26, x + 10, 30, BLEU)
        i.rect(x + 2, 30, x + 14, 32, BLEU)
    i.trait([(12, 38), (36, 38)], 2.4, GRIS)
    i.trait([(12, 32), (12, 38)], 2.4, GRIS)
    i.trait([(36, 32), (36, 38)], 2.4, GRIS)
    i.disque(24, 38, 4, VERT)
    return i


IMAGES = {
    "DiodeVerte": lambda: diode(VERT),
    "DiodeRouge": lambda: diode(ROUGE),
    "ConsoleFlecheHautPlanning": lambda: fleche(True),
    "ConsoleFlecheBasPlanning": lambda: fleche(False),
    "IconeZororo64": icone_relais,
}


def main():
    dossier = sys.argv[1]
    os.makedirs(dossier, exist_ok=True)
    for nom, dessin in IMAGES.items():
        with open(os.path.join(dossier, nom + ".png"), "wb") as f:
            f.write(dessin().png())


if __name__ == "__main__":
    main()
