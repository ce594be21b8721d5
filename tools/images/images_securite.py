#!/usr/bin/env python3
"""Draws the connected-users list's pictures: the exclusive-use states of a connection and
the icons of the connected applications (client, relay, web server, by product), and the\nyellow padlock of the HTTP configuration's test results.

Usage: images_securite.py OUT_DIR

Same drawing as images_console.py (zlib only, PNG).
console/security/ressources/console_security.qrc lists the pictures by name.
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from images_console import Image  # noqa: E402
from images_serveurs import BLANC, BLEU, BLEU_CLAIR, GRIS_MOYEN, OR, ROUGE, VERT, cadenas  # noqa: E402

VIOLET = (120, 60, 160)
ORANGE = (230, 120, 20)
JAUNE = (235, 190, 0)


def exclusif():
    # A key: the client holds the server for itself.
    i = Image(16, 16)
    i.anneau(5, 8, 3.2, 1.6, OR)
    i.trait([(8, 8), (15, 8)], 1.8, OR)
    i.trait([(12.5, 8), (12.5, 11)], 1.6, OR)
    i.trait([(14.5, 8), (14.5, 10.5)], 1.6, OR)
    return i


def exclusif_verrouille():
    # A red padlock: the connection's state forbids taking the server for itself.
    i = Image(16, 16)
    cadenas(i, 8, 8.5, 13, ROUGE)
    return i


def verrou_jaune():
    # A yellow padlock: the proxy asks for credentials (HTTP configuration tests).
    i = Image(16, 16)
    cadenas(i, 8, 8.5, 13, JAUNE)
    return i


def client(couleur):
    # A screen on its foot, in the product's colour.
    i = Image(16, 16)
    i.rect(1, 2, 15, 11, couleur)
    i.rect(2.5, 3.5, 13.5, 9.5, BLEU_CLAIR)
    i.rect(6.5, 11, 9.5, 13, couleur)
    i.rect(4, 13, 12, 14.5, couleur)
    return i


def relais(couleur):
    # Two machines joined by a link.
    i = Image(16, 16)
    for x in (1, 9):
        i.rect(x, 3, x + 6, 9, couleur)
        i.rect(x + 1, 4, x + 5, 8, BLEU_CLAIR)
    i.trait([(4, 12.5), (12, 12.5)], 1.4, GRIS_MOYEN)
    i.trait([(4, 9), (4, 12.5)], 1.4, GRIS_MOYEN)
    i.trait([(12, 9), (12, 12.5)], 1.4, GRIS_MOYEN)
    i.disque(8, 12.5, 2, VERT)
    return i


def serveur_web():
    # A globe: the product's web server.
    i = Image(16, 16)
    i.disque(8, 8, 6.5, BLEU)
    i.anneau(8, 8, 6.5, 1.2, BLEU)
    i.trait([(1.5, 8), (14.5, 8)], 1.1, BLANC)
    i.trait([(8, 1.5), (8, 14.5)], 1.1, BLANC)
    i.anneau(8, 8, 3.2, 1.0, BLANC)
    return i


IMAGES = {
    "ConnexionModeExclusif": exclusif,
    "ConnexionModeExclusifVerrouille": exclusif_verrouille,
    "VerrouJaune": verrou_jaune,
    "IconeClientMR": lambda: client(BLEU),
    "IconeClientORB": lambda: client(VIOLET),
    "IconeClientMRPrim": lambda: client(ORANGE),
    "IconeZororoMR": lambda: relais(BLEU),
    "IconeZororoORB": lambda: relais(VIOLET),
    "IconeMRNet": serveur_web,
}


def main():
    dossier = sys.argv[1]
    os.makedirs(dossier, exist_ok=True)
    for nom, dessin in IMAGES.items():
        with open(os.path.join(dossier, nom + ".png"), "wb") as f:
            f.write(dessin().png())


if __name__ == "__main__":
    main()
