#!/usr/bin/env python3
"""Draws the server bar's pictures (the state diodes, the scroll arrows, the relay's icon) and the
main window's product logo and lock picture.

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


GRIS_FONCE, GRIS_MOYEN = (75, 75, 75), (150, 150, 150)
OR = (240, 170, 30)


def poste(i, x, y, echelle, couleur):
    """A small screen on its foot, top-left at (x, y), 16 × 22 units."""
    e = echelle
    i.rect(x, y, x + 16 * e, y + 12 * e, couleur)
    i.rect(x + 2 * e, y + 2 * e, x + 14 * e, y + 10 * e, BLEU_CLAIR)
    i.rect(x + 6 * e, y + 12 * e, x + 10 * e, y + 16 * e, couleur)
    i.rect(x + 3 * e, y + 16 * e, x + 13 * e, y + 18 * e, couleur)


def logo_produit(largeur=190, hauteur=56):
    # The product's mark over the tab strip: the relay's two machines and their link,
    # then three bars growing to the right (the network it serves).
    i = Image(largeur, hauteur)
    poste(i, 12, 10, 1.5, BLEU)
    poste(i, 52, 10, 1.5, BLEU)
    i.trait([(24, 44), (64, 44)], 2.6, GRIS_MOYEN)
    i.disque(44, 44, 5, VERT)
    for k, h in enumerate((14, 22, 30)):
        x = 96 + k * 26
        i.rect(x, 46 - h, x + 18, 46, BLEU if k < 2 else VERT)
    return i


def cadenas(i, cx, cy, r, couleur):
    """A padlock centred on (cx, cy), its body r wide."""
    i.anneau(cx, cy - r * 0.45, r * 0.32, r * 0.12, couleur)
    i.rect(cx - r * 0.32 - r * 0.06, cy - r * 0.45, cx - r * 0.32 + r * 0.06, cy, couleur)
    i.rect(cx + r * 0.32 - r * 0.06, cy - r * 0.45, cx + r * 0.32 + r * 0.06, cy, couleur)
    i.rect(cx - r / 2, cy - r * 0.05, cx + r / 2, cy + r * 0.6, couleur)
    i.disque(cx, cy + r * 0.22, r * 0.08, BLANC)
    i.rect(cx - r * 0.03, cy + r * 0.22, cx + r * 0.03, cy + r * 0.42, BLANC)


def accueil_reseau(largeur=240, hauteur=180):
    # The lock picture: the machines of the network around the relay, closed by a padlock.
    i = Image(largeur, hauteur)
    cx, cy = largeur / 2, hauteur / 2 + 6
    positions = [(24, 20), (largeur - 48, 20), (24, hauteur - 56), (largeur - 48, hauteur - 56)]
    for x, y in positions:
        i.trait([(x + 12, y + 14), (cx, cy)], 2.4, GRIS_MOYEN)
    for x, y in positions:
        poste(i, x, y, 1.5, BLEU)
    i.disque(cx, cy, 46, BLANC)
    i.anneau(cx, cy, 46, 4, BLEU)
    cadenas(i, cx, cy + 4, 52, OR)
    return i


def logo_assistance():
    # The support form's header: the product's mark on its own, smaller.
    return logo_produit(120, 56)


def loupe():
    # The search for servers on the network: a magnifying glass.
    i = Image(24, 24)
    i.trait([(14.5, 14.5), (21, 21)], 3.2, GRIS_FONCE)
    i.anneau(9.5, 9.5, 6.5, 2.4, BLEU)
    i.disque(9.5, 9.5, 5.2, BLEU_CLAIR)
    return i


IMAGES = {
    "DiodeVerte": lambda: diode(VERT),
    "DiodeRouge": lambda: diode(ROUGE),
    "ConsoleFlecheHautPlanning": lambda: fleche(True),
    "ConsoleFlecheBasPlanning": lambda: fleche(False),
    "IconeZororo64": icone_relais,
    "IconeLogoMR": logo_produit,
    "AccueilReseau": accueil_reseau,
    "IconeLogoMRViewerGeogebra": logo_assistance,
    "SystemeRechercher": loupe,
}


def main():
    dossier = sys.argv[1]
    os.makedirs(dossier, exist_ok=True)
    for nom, dessin in IMAGES.items():
        with open(os.path.join(dossier, nom + ".png"), "wb") as f:
            f.write(dessin().png())


if __name__ == "__main__":
    main()
