#!/usr/bin/python3
"""Builds the console's pictogram font "Vantor-Font" from Font Awesome 4.

Usage: police_vantor.py SOURCE.ttf KVVantorFontCodes.cpp OUT.ttf

The source's general-purpose glyphs stay at their code points (U+F000..); each in-house
code point (U+E900..U+EA4A) read from the glyph table receives the source glyph nearest
in meaning to its name (first matching word below), else one generic mark. The family is
renamed; outlines, metrics and the licence fields are the source's.
"""
import re
import sys

from fontTools.ttLib import TTFont

GENERIQUE = 0xF111  # a plain dot

# (word in the glyph name, source code point), first match wins.
REGLES = [
    ("insatisfait", 0xF119), ("satisfait", 0xF118),
    ("case_indetermine", 0xF147), ("case_on", 0xF046), ("case_inactive", 0xF096), ("contour_check", 0xF096),
    ("radio_on", 0xF192), ("radio_off", 0xF10C),
    ("double_check", 0xF00C), ("check", 0xF00C),
    ("fleche_bas", 0xF063), ("fleche_num_bas", 0xF063), ("gauche", 0xF060), ("precedent", 0xF060),
    ("fleche", 0xF061), ("suivant", 0xF061), ("droite", 0xF061),
    ("num_", 0xF292), ("sigma", 0xF1EC), ("total", 0xF1EC), ("cumul", 0xF1EC), ("calculatrice", 0xF1EC),
    ("percent", 0xF295), ("pourcent", 0xF295), ("egal", 0xF1EC),
    ("dessert", 0xF1FD), ("festif", 0xF1FD), ("cantine", 0xF0F5), ("plat", 0xF0F5), ("allergene", 0xF0F5),
    ("calendar", 0xF073), ("calendrier", 0xF073), ("ical", 0xF073), ("semaine", 0xF073), ("planning", 0xF073),
    ("demi_journee", 0xF073), ("pluri_annuel", 0xF073),
    ("heure", 0xF017), ("horaire", 0xF017), ("retard", 0xF017), ("attente", 0xF017), ("chronologique", 0xF017),
    ("pause", 0xF04C), ("historique", 0xF1DA),
    ("alerte", 0xF071), ("alert", 0xF071), ("incident", 0xF071), ("harcelement", 0xF071), ("inapproprie", 0xF071),
    ("ne_pas_deranger", 0xF1F6), ("papillon", 0xF0A2), ("notif", 0xF0A2),
    ("sens_interdit", 0xF05E), ("punition", 0xF05E), ("annule", 0xF05E), ("dispense", 0xF05E),
    ("eleve", 0xF19D), ("etudiant", 0xF19D), ("apprentissage", 0xF19D), ("diplome", 0xF19D),
    ("parents", 0xF0C0), ("groupe", 0xF0C0), ("co_enseignement", 0xF0C0), ("intervenants", 0xF0C0),
    ("administrateur", 0xF0F0), ("enseignant", 0xF007), ("prof", 0xF007), ("utilisateur", 0xF007),
    ("contact", 0xF007), ("accompagn", 0xF007), ("appariteur", 0xF007), ("coordinateur", 0xF007),
    ("troisieme_sexe", 0xF22D), ("tel_", 0xF095),
    ("absence", 0xF017), ("absent", 0xF017), ("appel", 0xF0CA),
    ("sondage", 0xF200), ("diagramme", 0xF200), ("graphe", 0xF201), ("stats", 0xF080), ("tableau_de_bord", 0xF0E4),
    ("mail", 0xF003), ("envelope", 0xF003), ("convocation", 0xF003),
    ("discussion", 0xF086), ("conversation", 0xF086), ("communiquer", 0xF086), ("forum", 0xF086),
    ("comment", 0xF075), ("sous_discussion", 0xF086),
    ("diffuser", 0xF0A1), ("transferer", 0xF064), ("lien", 0xF0C1), ("chaine", 0xF0C1),
    ("copier", 0xF0C5), ("coller", 0xF0EA), ("dupliquer", 0xF0C5),
    ("supprimer", 0xF014), ("delete", 0xF014), ("purger", 0xF014), ("retirer", 0xF014),
    ("archiver", 0xF187), ("classer", 0xF187), ("casier", 0xF187),
    ("cloud", 0xF0C2), ("telech", 0xF019), ("devoir_deposer", 0xF093), ("devoir", 0xF0F6),
    ("pdf", 0xF1C1), ("qr_code", 0xF029), ("photo", 0xF030), ("trombi", 0xF030),
    ("piece_jointe", 0xF0C6), ("pj", 0xF0C6), ("disquette", 0xF0C7),
    ("verrou", 0xF023), ("cle", 0xF084), ("bouclier", 0xF132), ("code_pin", 0xF023), ("strategie", 0xF0E8),
    ("salle", 0xF0F7), ("ecole", 0xF19C), ("academie", 0xF19C), ("mairie", 0xF19C), ("entreprise", 0xF0F7),
    ("direction", 0xF0F7), ("secretariat", 0xF0F7), ("classe", 0xF19C),
    ("note", 0xF005), ("etoile", 0xF005), ("eval", 0xF0AE), ("competence", 0xF0AE), ("qcm", 0xF0AE),
    ("question", 0xF128), ("resultat", 0xF080), ("bulletin", 0xF0F6), ("releve", 0xF0F6), ("livret", 0xF02D),
    ("document", 0xF0F6), ("doc_", 0xF0F6), ("fiche", 0xF0F6), ("fichier", 0xF0F6), ("file", 0xF0F6),
    ("sujet", 0xF0F6), ("lsu", 0xF0F6), ("bibliotheque", 0xF02D), ("connaissance", 0xF02D),
    ("cours", 0xF02D), ("seance", 0xF02D), ("taf", 0xF0AE), ("travail", 0xF0B1), ("work", 0xF0B1),
    ("charge", 0xF0B1), ("stage", 0xF0B1), ("service", 0xF0AD), ("maintenance", 0xF0AD),
    ("reglages", 0xF013), ("parametre", 0xF013), ("modif", 0xF013), ("jeux_coefficients", 0xF013),
    ("saisie", 0xF040), ("editeur", 0xF040), ("pinceau", 0xF1FC), ("plume", 0xF040), ("signature", 0xF040),
    ("brouillon", 0xF040), ("appreciation", 0xF040), ("carnet", 0xF02D), ("observation", 0xF06E),
    ("encouragement", 0xF087), ("valorisation", 0xF087), ("engagement", 0xF2B5),
    ("nouveau", 0xF067), ("nouvelle", 0xF067), ("nouvel", 0xF067), ("plus", 0xF067),
    ("fermeture", 0xF00D), ("widget", 0xF009), ("liste", 0xF03A), ("menu_burger", 0xF0C9), ("filtre", 0xF0B0),
    ("legende", 0xF05A), ("info", 0xF05A), ("text", 0xF031), ("etiquette", 0xF02B), ("connexion", 0xF090),
    ("retour", 0xF112), ("clic", 0xF245), ("externalise", 0xF08E), ("orientation", 0xF14E),
    ("pipette", 0xF1FB), ("carre", 0xF0C8), ("rond", 0xF111), ("diode", 0xF111), ("pastille", 0xF111),
    ("orb", 0xF111), ("puzzle", 0xF12E), ("instagram", 0xF16D), ("youtube", 0xF167), ("logo", 0xF0C2),
    ("vs", 0xF1B9), ("maquette", 0xF0DB), ("sortie", 0xF1B9), ("filigrane", 0xF0F6), ("sortir", 0xF08B),
    ("trcd", 0xF017), ("trmd", 0xF017), ("ds", 0xF0AE), ("desiderata", 0xF004), ("suivi", 0xF201),
    ("bilan", 0xF080), ("grille", 0xF00A), ("alternance", 0xF0EC), ("valid", 0xF00C), ("mesure", 0xF0E3),
    ("recap", 0xF03A), ("affich", 0xF06E), ("debut", 0xF04B), ("externe", 0xF08E), ("notdef", GENERIQUE),
]


def NomsInternes(chemin_table):
    """(code point, name without its prefix) of the in-house glyphs of the C++ table."""
    texte = open(chemin_table, encoding="utf-8").read()
    lignes = re.findall(r'\{0x(E[0-9A-F]{3}), "C_icon_(\w+)"\}', texte)
    return [(int(code, 16), nom) for code, nom in lignes]


def CodeSource(nom):
    bas = nom.lower()
    for mot, code in REGLES:
        if mot in bas:
            return code
    return GENERIQUE


def main():
    source, table, sortie = sys.argv[1:4]
    police = TTFont(source)
    internes = NomsInternes(table)
    if len(internes) != 331:
        sys.exit("table des glyphes illisible : %d glyphes internes" % len(internes))
    carte = police.getBestCmap()
    for sous_table in police["cmap"].tables:
        if not sous_table.isUnicode():
            continue
        for code, nom in internes:
            sous_table.cmap[code] = carte[CodeSource(nom)]
    nom_table = police["name"]
    for enr in list(nom_table.names):
        if enr.nameID in (1, 3, 4, 6, 16, 17):
            nom_table.removeNames(nameID=enr.nameID)
    for ident, valeur in ((1, "Vantor-Font"), (2, "Regular"), (3, "Vantor-Font Regular"), (4, "Vantor-Font"),
                          (6, "Vantor-Font")):
        nom_table.setName(valeur, ident, 3, 1, 0x409)
        nom_table.setName(valeur, ident, 1, 0, 0)
    police.save(sortie)


if __name__ == "__main__":
    main()
