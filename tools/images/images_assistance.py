#!/usr/bin/env python3
"""Draws the support panel's pictures: one symbol per support action, and the panel's head.

Usage: images_assistance.py OUT_DIR

Same drawing as images_console.py (zlib only, PNG); console/shell/ressources/console_shell.qrc
lists the pictures by name.
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from images_console import Image  # noqa: E402

BLANC = (255, 255, 255)
T = 40


def pastille(couleur, symbole):
    def dessin():
        i = Image(T, T)
        i.disque(T / 2, T / 2, T / 2 - 1, couleur)
        symbole(i)
        return i
    return dessin


def bulles(i):
    i.rect(9, 11, 25, 21, BLANC)
    i.trait([(12, 21), (11, 26), (17, 21)], 2, BLANC)
    i.rect(17, 19, 31, 27, BLANC)
    i.rect(18, 20, 30, 26, (70, 120, 180))


def livre(i):
    i.trait([(9, 12), (20, 15), (31, 12)], 2, BLANC)
    i.trait([(9, 12), (9, 28), (20, 31), (31, 28), (31, 12)], 2, BLANC)
    i.trait([(20, 15), (20, 31)], 2, BLANC)


def question(i):
    i.anneau(20, 15, 6, 3, BLANC)
    i.rect(12, 10, 20, 17, (60, 140, 90))
    i.trait([(20, 21), (20, 25)], 3, BLANC)
    i.disque(20, 30, 2, BLANC)


def lecture(i):
    i.trait([(15, 11), (15, 29), (29, 20), (15, 11)], 3, BLANC)


def page(i):
    i.rect(12, 9, 28, 31, BLANC)
    for y in (14, 18, 22, 26):
        i.rect(15, y, 25, y + 1.5, (110, 110, 120))


def cadenas(i):
    i.anneau(20, 16, 5, 2.5, BLANC)
    i.rect(12, 18, 28, 30, BLANC)


def enveloppe(i):
    i.rect(9, 12, 31, 28, BLANC)
    i.trait([(9, 12), (20, 21), (31, 12)], 2, (198, 112, 26))


def combine(i):
    i.trait([(12, 12), (12, 17), (18, 22), (23, 28), (28, 28)], 5, BLANC)


def fleche(i):
    i.trait([(20, 9), (20, 25)], 3, BLANC)
    i.trait([(13, 19), (20, 26), (27, 19)], 3, BLANC)
    i.rect(11, 29, 29, 31, BLANC)


def oiseau(i):
    i.disque(17, 22, 7, BLANC)
    i.disque(25, 16, 4, BLANC)
    i.trait([(28, 15), (32, 14)], 2, BLANC)


def entete():
    i = Image(260, 44)
    i.rect(0, 0, 260, 44, (33, 82, 140))
    i.disque(22, 22, 14, BLANC)
    i.trait([(16, 22), (21, 27), (29, 16)], 3, (33, 82, 140))
    for k in range(5):
        i.rect(48, 12 + k * 4, 48 + 180 - k * 30, 14 + k * 4, (200, 220, 240))
    return i


IMAGES = {
    "AssistanceForum": pastille((70, 120, 180), bulles),
    "AssistanceAide": pastille((40, 110, 160), livre),
    "AssistanceFAQ": pastille((60, 140, 90), question),
    "AssistanceTuto": pastille((190, 60, 60), lecture),
    "AssistanceDocumentation": pastille((110, 110, 120), page),
    "AssistanceRGPD": pastille((80, 80, 150), cadenas),
    "AssistanceEmail": pastille((198, 112, 26), enveloppe),
    "AssistanceTel": pastille((109, 124, 45), combine),
    "AssistanceTelechargement": pastille((188, 140, 21), fleche),
    "AssistanceLogoTwitter": pastille((29, 155, 240), oiseau),
    "AssistanceEnteteRelais": entete,
}


def main():
    sortie = sys.argv[1]
    os.makedirs(sortie, exist_ok=True)
    for nom, dessin in IMAGES.items():
        with open(os.path.join(sortie, nom + ".png"), "wb") as f:
            f.write(dessin().png())


if __name__ == "__main__":
    main()
