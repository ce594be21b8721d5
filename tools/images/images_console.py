#!/usr/bin/env python3
"""Draws the console's small PNG pictures (check marks, palette, gauge, wait logo...).

Usage: images_console.py OUT_DIR

Pure Python (zlib only): each picture is a few anti-aliased strokes, discs and fills,
written as 8-bit RGBA PNG (colour type 6). Run again after changing a drawing and
commit the files; console/ui/ressources/console_ui.qrc lists them by name.
"""
import math
import os
import struct
import sys
import zlib


class Image:
    """A picture drawn in logical pixels. ECHELLE device pixels stand for one logical pixel:
    2 draws the "@2x" form that a screen of device pixel ratio 2 shows instead of an
    enlargement of the 1x one."""
    ECHELLE = 1

    def __init__(self, w, h):
        self.e = Image.ECHELLE
        self.w, self.h = round(w * self.e), round(h * self.e)
        self.px = [[(0, 0, 0, 0.0) for _ in range(self.w)] for _ in range(self.h)]

    def bord(self, dedans):
        """Coverage of a pixel whose centre lies `dedans` logical pixels inside an edge:
        the anti-aliasing ramp is one device pixel wide at every scale."""
        return dedans * self.e + 0.5

    def couvrir(self, couverture, couleur):
        """Blends the colour where couverture(x, y) > 0 (a value in 0..1), x and y the
        logical coordinates of each device pixel's centre."""
        r, g, b = couleur
        for y in range(self.h):
            for x in range(self.w):
                a = couverture((x + 0.5) / self.e, (y + 0.5) / self.e)
                if a <= 0:
                    continue
                a = min(a, 1.0)
                r0, g0, b0, a0 = self.px[y][x]
                na = a + a0 * (1 - a)
                mel = lambda c, c0: (c * a + c0 * a0 * (1 - a)) / na
                self.px[y][x] = (mel(r, r0), mel(g, g0), mel(b, b0), na)

    def trait(self, points, largeur, couleur):
        def distance(px, py):
            d = 1e9
            for (x1, y1), (x2, y2) in zip(points, points[1:]):
                dx, dy = x2 - x1, y2 - y1
                t = max(0.0, min(1.0, ((px - x1) * dx + (py - y1) * dy) / (dx * dx + dy * dy)))
                d = min(d, math.hypot(px - x1 - t * dx, py - y1 - t * dy))
            return d
        if self.e == 1:
            self.couvrir(lambda x, y: largeur / 2 + 0.5 - distance(x, y), couleur)
        else:
            self.couvrir(lambda x, y: self.bord(largeur / 2 - distance(x, y)), couleur)

    def disque(self, cx, cy, rayon, couleur):
        if self.e == 1:
            self.couvrir(lambda x, y: rayon + 0.5 - math.hypot(x - cx, y - cy), couleur)
        else:
            self.couvrir(lambda x, y: self.bord(rayon - math.hypot(x - cx, y - cy)), couleur)

    def anneau(self, cx, cy, rayon, largeur, couleur):
        if self.e == 1:
            self.couvrir(lambda x, y: largeur / 2 + 0.5 - abs(math.hypot(x - cx, y - cy) - rayon), couleur)
        else:
            self.couvrir(lambda x, y: self.bord(largeur / 2 - abs(math.hypot(x - cx, y - cy) - rayon)), couleur)

    def rect(self, x1, y1, x2, y2, couleur):
        self.couvrir(lambda x, y: 1.0 if x1 <= x < x2 and y1 <= y < y2 else 0.0, couleur)

    def png(self):
        brut = b"".join(
            b"\0" + b"".join(struct.pack("BBBB", round(r), round(g), round(b), round(a * 255))
                             for r, g, b, a in ligne) for ligne in self.px)
        def bloc(genre, donnees):
            return (struct.pack(">I", len(donnees)) + genre + donnees
                    + struct.pack(">I", zlib.crc32(genre + donnees) & 0xFFFFFFFF))
        return (b"\x89PNG\r\n\x1a\n" + bloc(b"IHDR", struct.pack(">IIBBBBB", self.w, self.h, 8, 6, 0, 0, 0))
                + bloc(b"IDAT", zlib.compress(brut, 9)) + bloc(b"IEND", b""))


VERT, GRIS, ROUGE = (0, 128, 0), (107, 110, 119), (220, 0, 30)
BLEU, ORANGE, BLANC = (0, 112, 192), (255, 165, 0), (255, 255, 255)
COCHE = [(3.5, 8.5), (6.5, 11.5), (12.5, 4.5)]
CROIX = ([(4, 4), (12, 12)], [(12, 4), (4, 12)])


def coche(couleur):
    i = Image(16, 16)
    i.trait(COCHE, 2.4, couleur)
    return i


def croix(couleur):
    i = Image(16, 16)
    for t in CROIX:
        i.trait(t, 2.4, couleur)
    return i


def coche_skinee():
    i = Image(16, 16)
    i.rect(1, 1, 15, 15, BLEU)
    i.rect(2, 2, 14, 14, BLANC)
    i.trait(COCHE, 2.0, BLEU)
    return i


CADRE, CADRE_INACTIF = (107, 110, 119), (197, 197, 197)
FOND_INACTIF, COCHE_INACTIVE, COCHE_GRISE_INACTIVE = (237, 237, 237), (148, 148, 148), (197, 197, 197)


def coche_cadre(taille, cadre, fond, couleur):
    """A list cell's check mark: a one-pixel frame, its fill, and the mark unless None."""
    i = Image(taille, taille)
    e = taille / 16
    i.rect(1, 1, taille - 1, taille - 1, cadre)
    i.rect(2, 2, taille - 2, taille - 2, fond)
    if couleur:
        i.trait([(x * e, y * e) for x, y in COCHE], 2.0 * e, couleur)
    return i


def coche_absence():
    i = Image(16, 16)
    i.disque(8, 8, 7, ORANGE)
    i.trait([(4.5, 8.5), (7, 11), (11.5, 5.5)], 1.8, BLANC)
    return i


def palette():
    i = Image(16, 16)
    for (cx, cy), c in zip([(5, 5), (11, 5), (5, 11), (11, 11)], [ROUGE, VERT, BLEU, ORANGE]):
        i.disque(cx, cy, 3.2, c)
    return i


def jauge():
    # One period of the infinite gauge's moving band: transparent, blue, transparent.
    i = Image(64, 8)
    for x in range(64):
        a = math.sin(math.pi * (x + 0.5) / 64) ** 2
        i.couvrir(lambda px, py, x=x, a=a: a if int(px) == x and 1 <= py < 7 else 0.0, BLEU)
    return i


def logo():
    i = Image(48, 48)
    i.anneau(24, 24, 19, 4, BLEU)
    i.trait([(17, 13), (17, 35)], 4, BLEU)
    i.trait([(31, 13), (19, 24), (31, 35)], 4, BLEU)
    return i


def deployer():
    i = Image(16, 16)
    i.trait([(4, 6), (8, 10.5), (12, 6)], 2.0, GRIS)
    return i


IMAGES = {
    "CocheVerte": lambda: coche(VERT),
    "CocheGrise": lambda: coche(GRIS),
    "CocheCroixRouge": lambda: croix(ROUGE),
    "CocheCroixGrise": lambda: croix(GRIS),
    "cocheskinee": coche_skinee,
    "CocheAbsencePersonnalisee": coche_absence,
    "PaletteDesCouleurs": palette,
    "ImageJaugeInfinie": jauge,
    "LogoKovalinFairePatienter": logo,
    "DeployerPourBandeau": deployer,
}
# The list cells' framed check marks, normal and small ("Petit"), by state.
for _nom, (_cadre, _fond, _couleur) in {
    "CocheVerteAvecCadre": (CADRE, BLANC, VERT),
    "CocheGriseAvecCadre": (CADRE, BLANC, GRIS),
    "CocheVideAvecCadre": (CADRE, BLANC, None),
    "CocheCocheeInactiveAvecCadre": (CADRE_INACTIF, FOND_INACTIF, COCHE_INACTIVE),
    "CocheCocheeGriseInactiveAvecCadre": (CADRE_INACTIF, FOND_INACTIF, COCHE_GRISE_INACTIVE),
    "cocheInactiveAvecCadre": (CADRE_INACTIF, FOND_INACTIF, None),
}.items():
    IMAGES[_nom] = lambda c=_cadre, f=_fond, k=_couleur: coche_cadre(16, c, f, k)
    _petit = "CocheInactiveAvecCadrePetit" if _nom == "cocheInactiveAvecCadre" else _nom + "Petit"
    IMAGES[_petit] = lambda c=_cadre, f=_fond, k=_couleur: coche_cadre(12, c, f, k)


# The column chooser's sum marks and grouping levels (six-state strips, the first used).
def sigma(couleur):
    i = Image(16, 16)
    i.trait([(12, 3.5), (4, 3.5), (8.5, 8), (4, 12.5), (12, 12.5)], 1.8, couleur)
    return i


SEGMENTS = {"a": [(5.5, 3.5), (10.5, 3.5)], "b": [(10.5, 3.5), (10.5, 8)], "c": [(10.5, 8), (10.5, 12.5)],
            "d": [(5.5, 12.5), (10.5, 12.5)], "e": [(5.5, 8), (5.5, 12.5)], "f": [(5.5, 3.5), (5.5, 8)],
            "g": [(5.5, 8), (10.5, 8)]}
CHIFFRES = {1: "bc", 2: "abged", 3: "abgcd", 4: "fgbc", 5: "afgcd", 6: "afgedc", 7: "abc", 8: "abcdefg", 9: "abcdfg"}
ETATS_NIVEAU = [(0, 112, 192), (0, 140, 230), (0, 80, 150), (0, 112, 192), (160, 160, 160), (0, 112, 192)]


def bande_niveau(dessin):
    i = Image(96, 16)
    for k, fond in enumerate(ETATS_NIVEAU):
        dessin(i, 16 * k, fond)
    return i


def niveau(n):
    def dessin(i, x, fond):
        i.rect(x + 1, 1, x + 15, 15, fond)
        for seg in CHIFFRES[n]:
            i.trait([(x + px, py) for px, py in SEGMENTS[seg]], 1.6, BLANC)
    return bande_niveau(dessin)


def cumul_sans():
    def dessin(i, x, fond):
        i.anneau(x + 8, 8, 5.5, 1.6, fond)
        i.trait([(x + 4, 12), (x + 12, 4)], 1.6, fond)
    return bande_niveau(dessin)


# Blue and mid grey read on light and dark lists alike.
IMAGES["Sigma"] = lambda: sigma(BLEU)
IMAGES["SigmaInactif"] = lambda: sigma((150, 150, 150))
for _n in range(1, 10):
    IMAGES["DeployerPourListe%d" % _n] = lambda n=_n: niveau(n)
IMAGES["CumulSans"] = cumul_sans


# The print design panel: the printer settings button and the two page orientations.
def imp_parametres():
    i = Image(20, 20)
    for k in range(8):
        a = k * math.pi / 4
        i.trait([(10 + 5 * math.cos(a), 10 + 5 * math.sin(a)), (10 + 8 * math.cos(a), 10 + 8 * math.sin(a))],
                2.6, GRIS)
    i.anneau(10, 10, 4.6, 2.4, GRIS)
    return i


def imp_page(largeur, hauteur):
    i = Image(largeur, hauteur)
    i.rect(1, 1, largeur - 1, hauteur - 1, BLANC)
    i.trait([(1, 1), (largeur - 4, 1), (largeur - 1, 4), (largeur - 1, hauteur - 1), (1, hauteur - 1), (1, 1)],
            1.2, GRIS)
    for y in range(4, hauteur - 2, 2):
        i.trait([(4, y), (largeur - 4, y)], 1.0, BLEU)
    return i


IMAGES["ImpParametres"] = imp_parametres
IMAGES["ImpPortrait"] = lambda: imp_page(10, 14)
IMAGES["ImpPaysage"] = lambda: imp_page(14, 8)


def ecrire(dossier, images, denses=()):
    """Writes each picture as NAME.png, and those named in `denses` also as NAME@2x.png."""
    os.makedirs(dossier, exist_ok=True)
    for nom, dessin in images.items():
        for echelle, suffixe in ((1, ""), (2, "@2x")):
            if echelle > 1 and nom not in denses:
                continue
            Image.ECHELLE = echelle
            try:
                with open(os.path.join(dossier, nom + suffixe + ".png"), "wb") as f:
                    f.write(dessin().png())
            finally:
                Image.ECHELLE = 1


def main():
    ecrire(sys.argv[1], IMAGES)


if __name__ == "__main__":
    main()
