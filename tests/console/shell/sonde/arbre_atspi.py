#!/usr/bin/python3
# Prints what a screen reader is told of one program's windows, read from the accessibility
# registry of the session bus in the environment: one line per object, indented by depth,
# "role|name|states" (states among showing, enabled, selected, focused). Usage: arbre_atspi.py
# PROGRAM. Prints nothing while the program is not registered yet; status 2 without pyatspi.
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
    for i in range(objet.childCount):
        enfant = objet.getChildAtIndex(i)
        if enfant is not None:
            ecrire(enfant, profondeur + 1)


bureau = pyatspi.Registry.getDesktop(0)
for i in range(bureau.childCount):
    application = bureau.getChildAtIndex(i)
    if application is not None and application.name == sys.argv[1]:
        ecrire(application, 0)
