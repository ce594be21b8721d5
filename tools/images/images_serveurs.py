#!/usr/bin/env python3
"""Draws the server bar's pictures (the state diodes, the scroll arrows, the relay's icons), the
relay's tab pictures, and the main window's product logo and lock picture.

Usage: images_serveurs.py OUT_DIR

Same drawing as images_console.py (zlib only, PNG).
console/servers/ressources/console_servers.qrc lists the pictures by name.
"""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from images_console import Image, ecrire  # noqa: E402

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


# The relay's tabs: each picture is three 32 × 32 states side by side (normal, inactive,
# selected), like the journal tab of images_journal.py.
ETATS_ONGLET = ((GRIS_FONCE, BLANC), ((190, 190, 190), BLANC), (BLANC, (90, 90, 90)))


def onglet(dessin):
    def image():
        i = Image(96, 32)
        for k, (trait, fond) in enumerate(ETATS_ONGLET):
            dessin(i, 32 * k, trait, fond)
        return i
    return image


def choix_serveur(i, x, c, f):
    # The main server (a tower) the relay is pointed at.
    i.rect(x + 15, 4, x + 27, 28, c)
    for y in (8, 13, 18):
        i.rect(x + 17, y, x + 25, y + 2, f)
    i.disque(x + 21, 24, 1.4, f)
    i.trait([(x + 3, 16), (x + 12, 16)], 2.4, c)
    i.trait([(x + 8.5, 12), (x + 12.5, 16), (x + 8.5, 20)], 2.4, c)


def utilisateur_connecte(i, x, c, f):
    # Two people: who is connected.
    i.disque(x + 20, 10, 4, c)
    i.couvrir(lambda px, py: 1.0 if py >= 17 and (px - x - 20) ** 2 / 64 + (py - 26) ** 2 / 81 <= 1 and py <= 26 else 0.0, c)
    i.disque(x + 11, 12, 4.6, f)
    i.disque(x + 11, 12, 3.6, c)
    i.couvrir(lambda px, py: 1.0 if py >= 19 and (px - x - 11) ** 2 / 64 + (py - 28) ** 2 / 81 <= 1 and py <= 28 else 0.0, c)


def parametre_connexion(i, x, c, f):
    # Three machines joined: the relay's connection settings.
    i.trait([(x + 7, 9), (x + 16, 22), (x + 25, 9)], 2.2, c)
    for cx, cy in ((7, 9), (25, 9), (16, 22)):
        i.disque(x + cx, cy, 4.6, c)
        i.disque(x + cx, cy, 2.0, f)


def parametre_securite(i, x, c, f):
    # A shield with a check: the client-server security.
    i.couvrir(lambda px, py: 1.0 if 4 <= py <= 28 and abs(px - x - 16) <= (11 if py < 16 else 11 * (28 - py) / 12) else 0.0, c)
    i.trait([(x + 10.5, 16), (x + 14.5, 20), (x + 21.5, 11)], 2.4, f)


def mise_a_jour(i, x, c, f):
    # A circular arrow: updates.
    cx, cy, r = x + 16, 17, 9
    i.couvrir(lambda px, py: i.bord(1.6 - abs(math.hypot(px - cx, py - cy) - r))
              if not (px > cx and py < cy) else 0.0, c)
    i.couvrir(lambda px, py: 1.0 if cy - 8 <= py <= cy and abs(px - cx - r) <= (py - cy + 8) * 0.6 else 0.0, c)


def serveur_distant(i, x, c, f):
    # A screen and the waves reaching it: administration from another machine.
    i.rect(x + 3, 12, x + 21, 24, c)
    i.rect(x + 5, 14, x + 19, 22, f)
    i.rect(x + 10, 24, x + 14, 27, c)
    i.rect(x + 7, 27, x + 17, 29, c)
    for r in (5, 9):
        i.couvrir(lambda px, py, r=r: i.bord(1.1 - abs(math.hypot(px - x - 20, py - 13) - r))
                  if px > x + 20 and py < 13 else 0.0, c)
    i.disque(x + 21, 12, 1.6, c)


def liste_serveurs(i, x, c, f):
    # Three servers, one per row of a list: the remote servers list.
    for y in (5, 13, 21):
        i.rect(x + 5, y, x + 27, y + 6, c)
        i.rect(x + 7, y + 2, x + 15, y + 4, f)
        i.disque(x + 23, y + 3, 1.4, f)


def icone_ajouter_serveur():
    # A machine and a plus: the remote servers one administers from here, at 16 pixels.
    i = Image(16, 16)
    i.rect(0, 2, 10, 9, BLEU)
    i.rect(1, 3, 9, 8, BLEU_CLAIR)
    i.rect(4, 9, 6, 11, GRIS_MOYEN)
    i.rect(2, 11, 8, 12, GRIS_MOYEN)
    i.rect(11, 7, 13, 16, VERT)
    i.rect(8, 10, 16, 13, VERT)
    return i


def icone_relais_petite():
    # The relay's small icon: the 48-pixel one's link and its two machines, at 16 pixels.
    i = Image(16, 16)
    for x in (1, 9):
        i.rect(x, 3, x + 6, 9, BLEU)
        i.rect(x + 1, 4, x + 5, 8, BLEU_CLAIR)
    i.trait([(4, 12.5), (12, 12.5)], 1.4, GRIS_MOYEN)
    i.trait([(4, 9), (4, 12.5)], 1.4, GRIS_MOYEN)
    i.trait([(12, 9), (12, 12.5)], 1.4, GRIS_MOYEN)
    i.disque(8, 12.5, 2, VERT)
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
    "IconeZororo": icone_relais_petite,
    "ConsoleChoixServeur": onglet(choix_serveur),
    "ConsoleUtilisateurConnecte": onglet(utilisateur_connecte),
    "ConsoleParametreConnexion": onglet(parametre_connexion),
    "ConsoleParametreSecurite": onglet(parametre_securite),
    "ConsoleMiseAJour": onglet(mise_a_jour),
    "ConsoleServeurDistant": onglet(serveur_distant),
    "ConsoleListeServeur": onglet(liste_serveurs),
    "IconeAjouterServeur": icone_ajouter_serveur,
}


# Every picture here is shown by the main window: each also at twice the density.
DENSES = set(IMAGES)


def main():
    ecrire(sys.argv[1], IMAGES, DENSES)


if __name__ == "__main__":
    main()
