#!/usr/bin/python3
# Prints what a screen reader is told of one program's windows, read from the accessibility
# registry of the session bus in the environment: one line per object, indented by depth,
# "role|name|states" (states among showing, enabled, selected, focused); under a table, one
# "columns|A/B/…|" line from its table interface's column descriptions. Usage: arbre_atspi.py
# PROGRAM [TAB]: with TAB, the page tab of that name is pressed first (its default action).
# Prints nothing while the program is not registered yet; status 2 without pyatspi.
import sys

try:
    import pyatspi
except ImportError:
    sys.exit(2)

ETATS = [("showing", pyatspi.STATE_SHOWING), ("enabled", pyatspi.STATE_ENABLED),
         ("selected", pyatspi.STATE_SELECTED), ("focused", pyatspi.STATE_FOCUSED)]


def ecrire(objet, profondeur):
    if profondeur > 40:
        return
    etat = objet.getState()
    etats = ",".join(n for n, e in ETATS if etat.contains(e))
    nom = (objet.name or "").replace("\r", " ").replace("\n", " ").replace("|", "/")
    print("  " * profondeur + "%s|%s|%s" % (objet.getRoleName(), nom, etats))
    if objet.getRole() == pyatspi.ROLE_TABLE:
        table = objet.queryTable()
        colonnes = [table.getColumnDescription(c) for c in range(table.nColumns)]
        print("  " * (profondeur + 1) + "columns|%s|%d rows" % ("/".join(colonnes), table.nRows))
    for i in range(objet.childCount):
        enfant = objet.getChildAtIndex(i)
        if enfant is not None:
            ecrire(enfant, profondeur + 1)


def presser(objet, nom, profondeur=0):
    if profondeur > 40:
        return False
    if objet.getRole() == pyatspi.ROLE_PAGE_TAB and objet.name == nom:
        objet.queryAction().doAction(0)
        return True
    for i in range(objet.childCount):
        enfant = objet.getChildAtIndex(i)
        if enfant is not None and presser(enfant, nom, profondeur + 1):
            return True
    return False


bureau = pyatspi.Registry.getDesktop(0)
for i in range(bureau.childCount):
    application = bureau.getChildAtIndex(i)
    if application is not None and application.name == sys.argv[1]:
        if len(sys.argv) > 2:
            presser(application, sys.argv[2])
        ecrire(application, 0)
