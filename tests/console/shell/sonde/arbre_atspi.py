#!/usr/bin/python3
# Prints what a screen reader is told of one program's windows, read from the accessibility
# registry of the session bus in the environment: one line per object, indented by depth,
# "role|name|states" (states among showing, enabled, selected, focused, checked, editable),
# then "|value=TEXT" for an object that holds text (an input) and "|description=TEXT" when it
# has one; under a table, one "columns|A/B/…|" line from its table interface's column
# descriptions. Usage: arbre_atspi.py PROGRAM [TAB [ROLE|NAME]]: with TAB, the page tab of
# that name is pressed first (its default action); with ROLE|NAME, the first object of that
# role and name is pressed instead of the dump ("pressed" or "not found" printed). Prints
# nothing while the program is not registered yet; status 2 without pyatspi.
import sys

try:
    import pyatspi
except ImportError:
    sys.exit(2)

ETATS = [("showing", pyatspi.STATE_SHOWING), ("enabled", pyatspi.STATE_ENABLED),
         ("selected", pyatspi.STATE_SELECTED), ("focused", pyatspi.STATE_FOCUSED),
         ("checked", pyatspi.STATE_CHECKED), ("editable", pyatspi.STATE_EDITABLE)]


def propre(texte):
    return (texte or "").replace("\r", " ").replace("\n", " ").replace("|", "/")


def ecrire(objet, profondeur):
    try:
        ecrire_objet(objet, profondeur)
    except Exception as e:  # a dump that stops says where and why
        print("  " * profondeur + "error|%s|" % propre(repr(e)), flush=True)


def ecrire_objet(objet, profondeur):
    if profondeur > 40:
        return
    etat = objet.getState()
    etats = ",".join(n for n, e in ETATS if etat.contains(e))
    ligne = "  " * profondeur + "%s|%s|%s" % (objet.getRoleName(), propre(objet.name), etats)
    if objet.getRole() in (pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY, pyatspi.ROLE_PASSWORD_TEXT):
        try:
            ligne += "|value=" + propre(objet.queryText().getText(0, -1))
        except NotImplementedError:
            pass
    if objet.description:
        ligne += "|description=" + propre(objet.description)
    print(ligne, flush=True)
    if objet.getRole() == pyatspi.ROLE_TABLE:
        table = objet.queryTable()
        colonnes = [table.getColumnDescription(c) for c in range(table.nColumns)]
        print("  " * (profondeur + 1) + "columns|%s|%d rows" % ("/".join(colonnes), table.nRows))
    for i in range(objet.childCount):
        enfant = objet.getChildAtIndex(i)
        if enfant is not None:
            ecrire(enfant, profondeur + 1)


def presser(objet, role, nom, profondeur=0):
    if profondeur > 40:
        return False
    if objet.getRoleName() == role and objet.name == nom:
        try:
            objet.queryAction().doAction(0)
            return True
        except NotImplementedError:
            print("no action: %s|%s" % (role, nom), file=sys.stderr)
    for i in range(objet.childCount):
        enfant = objet.getChildAtIndex(i)
        if enfant is not None and presser(enfant, role, nom, profondeur + 1):
            return True
    return False


bureau = pyatspi.Registry.getDesktop(0)
for i in range(bureau.childCount):
    application = bureau.getChildAtIndex(i)
    if application is not None and application.name == sys.argv[1]:
        if len(sys.argv) > 2 and sys.argv[2]:
            presser(application, "page tab", sys.argv[2])
        if len(sys.argv) > 3:
            role, _, nom = sys.argv[3].partition("|")
            print("pressed" if presser(application, role, nom) else "not found", flush=True)
            continue
        ecrire(application, 0)
