#!/usr/bin/env python3
"""Draws the about box's pictures: the header band, the console's icon and the flags.

Usage: images_a_propos.py OUT_DIR

Same drawing as images_console.py (zlib only, PNG). The header band is written as
BandeauAProposDe.png; the box loads a JPEG picture, so save it once as JPEG (quality 90,
for instance with QImage::save) as BandeauAProposDe.jpg and commit that.
console/shell/ressources/console_shell.qrc lists the pictures by name.
"""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from images_console import Image, ecrire  # noqa: E402

BLANC, ROUGE, VERT, BLEU = (255, 255, 255), (206, 17, 38), (0, 140, 69), (0, 56, 147)
NOIR, JAUNE, ORANGE = (0, 0, 0), (253, 218, 36), (255, 140, 0)
L, H = 24, 16


def verticales(*couleurs):
    def dessin():
        i = Image(L, H)
        n = len(couleurs)
        for k, c in enumerate(couleurs):
            i.rect(k * L / n, 0, (k + 1) * L / n, H, c)
        return i
    return dessin


def horizontales(*couleurs):
    def dessin():
        i = Image(L, H)
        n = len(couleurs)
        for k, c in enumerate(couleurs):
            i.rect(0, k * H / n, L, (k + 1) * H / n, c)
        return i
    return dessin


def suisse():
    i = Image(L, H)
    i.rect(0, 0, L, H, ROUGE)
    i.rect(10, 3, 14, 13, BLANC)
    i.rect(7, 6, 17, 10, BLANC)
    return i


def royaume_uni():
    i = Image(L, H)
    i.rect(0, 0, L, H, BLEU)
    i.trait([(0, 0), (L, H)], 3, BLANC)
    i.trait([(0, H), (L, 0)], 3, BLANC)
    i.rect(0, 5, L, 11, BLANC)
    i.rect(9, 0, 15, H, BLANC)
    i.rect(0, 6.5, L, 9.5, ROUGE)
    i.rect(10.5, 0, 13.5, H, ROUGE)
    return i


def maroc():
    i = Image(L, H)
    i.rect(0, 0, L, H, ROUGE)
    etoile = [(12 + 5 * math.sin(k * 4 * math.pi / 5), 8.3 - 5 * math.cos(k * 4 * math.pi / 5)) for k in range(6)]
    i.trait(etoile, 1.2, VERT)
    return i


def canada():
    i = Image(L, H)
    i.rect(0, 0, L, H, BLANC)
    i.rect(0, 0, 6, H, ROUGE)
    i.rect(18, 0, L, H, ROUGE)
    i.disque(12, 8, 3.2, ROUGE)
    i.rect(11.5, 8, 12.5, 13, ROUGE)
    return i


def etats_unis():
    i = Image(L, H)
    for k in range(8):
        i.rect(0, k * 2, L, k * 2 + 1, ROUGE if k % 2 == 0 else BLANC)
        i.rect(0, k * 2 + 1, L, k * 2 + 2, BLANC if k % 2 == 0 else ROUGE)
    i.rect(0, 0, 10, 8, BLEU)
    return i


def icone():
    i = Image(32, 32)
    i.disque(16, 16, 15, BLEU)
    i.rect(9, 9, 23, 20, BLANC)
    i.rect(11, 11, 21, 18, BLEU)
    i.rect(13, 21, 19, 23, BLANC)
    i.rect(10, 23, 22, 25, BLANC)
    return i


def bandeau():
    largeur, hauteur = 411, 86
    i = Image(largeur, hauteur)
    for y in range(hauteur):
        t = y / (hauteur - 1)
        couleur = tuple(round(a + (b - a) * t) for a, b in zip((0, 84, 166), (0, 40, 96)))
        i.rect(0, y, largeur, y + 1, couleur)
    for k in range(7):
        i.anneau(330 + k * 9, 43, 30 + k * 7, 2, (40 + k * 12, 120 + k * 10, 200))
    i.trait([(24, 60), (44, 26), (64, 60)], 6, ORANGE)
    i.trait([(74, 60), (94, 26), (114, 60)], 6, BLANC)
    return i


IMAGES = {
    "flagIT": verticales(VERT, BLANC, ROUGE),
    "flagBE": verticales(NOIR, JAUNE, ROUGE),
    "flagCH": suisse,
    "flagNL": horizontales(ROUGE, BLANC, BLEU),
    "flagDE": horizontales(NOIR, ROUGE, JAUNE),
    "flagGB": royaume_uni,
    "flagMA": maroc,
    "flagCA": canada,
    "flagUS": etats_unis,
    "IconeConsoral": icone,
    "BandeauAProposDe": bandeau,
}


# The box shows each of them: each also at twice the density.
DENSES = set(IMAGES)


def main():
    ecrire(sys.argv[1], IMAGES, DENSES)


if __name__ == "__main__":
    main()
