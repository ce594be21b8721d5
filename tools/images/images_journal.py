#!/usr/bin/env python3
"""Draws the event journal's pictures: the three level pictures, the send-to-support
button and the relay's "journal" tab (three states side by side: normal, inactive,
selected).

Usage: images_journal.py OUT_DIR

Same drawing as images_console.py (zlib only, PNG).
console/servers/ressources/journal.qrc lists the pictures by name.
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from images_console import Image, ecrire  # noqa: E402

BLEU, ORANGE, ROUGE = (0, 112, 192), (240, 150, 0), (210, 30, 40)
BLANC, GRIS, GRIS_CLAIR, NOIR = (255, 255, 255), (75, 75, 75), (190, 190, 190), (40, 40, 40)


def information():
    i = Image(16, 16)
    i.disque(8, 8, 7, BLEU)
    i.disque(8, 4.6, 1.2, BLANC)
    i.trait([(8, 7.2), (8, 12.2)], 2.0, BLANC)
    return i


def avertissement():
    i = Image(16, 16)
    i.couvrir(lambda x, y: 1.0 if 1 <= y <= 15 and abs(x - 8) <= (y - 1) / 2 + 0.5 else 0.0, ORANGE)
    i.trait([(8, 5.5), (8, 10)], 1.8, NOIR)
    i.disque(8, 12.6, 1.0, NOIR)
    return i


def erreur():
    i = Image(16, 16)
    i.disque(8, 8, 7, ROUGE)
    i.trait([(5, 5), (11, 11)], 2.0, BLANC)
    i.trait([(11, 5), (5, 11)], 2.0, BLANC)
    return i


def envoyer_journal():
    # A sheet with lines and an arrow leaving it to the right.
    i = Image(20, 20)
    i.rect(2, 2, 13, 18, GRIS)
    i.rect(3, 3, 12, 17, BLANC)
    for y in (6, 9, 12, 15):
        i.rect(5, y, 10, y + 1, GRIS)
    i.trait([(9, 10), (18, 10)], 2.0, BLEU)
    i.trait([(14.5, 6.5), (18, 10), (14.5, 13.5)], 2.0, BLEU)
    return i


def onglet_journal():
    i = Image(96, 32)
    for k, couleur in enumerate((GRIS, GRIS_CLAIR, BLANC)):
        x = 32 * k
        i.rect(x + 7, 4, x + 25, 28, couleur)
        for y in (9, 14, 19, 24):
            i.rect(x + 10, y, x + 22, y + 2, (255, 255, 255) if couleur != BLANC else (90, 90, 90))
    return i


IMAGES = {
    "EvenementInformation": information,
    "EvenementAvertissement": avertissement,
    "EvenementErreur": erreur,
    "EnvoyerJournalSav": envoyer_journal,
    "ConsoleJournal": onglet_journal,
}


# The tab picture is shown by the main window: also at twice the density.
DENSES = {"ConsoleJournal"}


def main():
    ecrire(sys.argv[1], IMAGES, DENSES)


if __name__ == "__main__":
    main()
