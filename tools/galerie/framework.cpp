// The gallery's pages of console/framework (registered below, in the order the driver runs them).
#include <QMessageBox>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "console/framework/Debug_BreakPoint.h"
#include "console/framework/Debug_IntercepteurAssert.h"
#include "tools/galerie/Galerie.h"

namespace galerie
{
namespace
{
// Saves the debugging aids' message boxes as images. A table gives each box its file name,
// caption, text, flags and button names, and the loop builds each box and sends it through
// Capturer to Enregistrer. The breakpoint box takes its caption and text from TextesAssertion,
// called on a sample failure, so a change in that formatting shows in the image.
void PagesAidesDebug()
{
  const TypeTextesAssertion t =
      TextesAssertion("la liste des postes doit être triée", "/src/console/lists/KVTreeTabAffList.cpp", 412);
  TypeNomsBoutons noms;
  // One name for each button that BOITE_OUI_NON_ANNULER asks for in the first box.
  noms[ID_BOUTON_OUI] = "Arrêter (INT3)";
  noms[ID_BOUTON_NON] = "Continuer";
  noms[ID_BOUTON_ANNULER] = "Tjs ignorer";
  const struct
  {
    const char* Nom;
    std::string Caption, Texte;
    std::uint32_t Flags;
    TypeNomsBoutons Noms;
  } boites[] = {
      {"point_arret", t.Caption, t.Texte, BOITE_OUI_NON_ANNULER | BOITE_ICONE_ARRET, noms},
      {"confirmation", "Confirmation",
       t.Detail + "\r\n\r\n(Cliquez sur \"Non\" pour revenir à l'écran précédent)", BOITE_OUI_NON | BOITE_ICONE_QUESTION, {}},
      {"operation_impossible", "Opération impossible",
       "Aucun débugger n'a été détecté.\r\nVeuiller attacher un debugger au processus actuel.\r\n\r\n/usr/bin/consoral (4242)",
       BOITE_OK | BOITE_ICONE_ARRET, {}},
  };
  for (const auto& b : boites)
  {
    std::unique_ptr<QMessageBox> boite = CreerBoiteMessageBoutons(b.Caption, b.Texte, b.Flags, b.Noms);
    // Shown by Capturer rather than executed, so no box waits for an answer.
    Enregistrer("debug", b.Nom, Capturer(*boite));
  }
}
}  // namespace

void InscrirePagesFramework(TPagesGalerie& APages)
{
  APages.push_back({"debug", "aides_debug", PagesAidesDebug});
}
}  // namespace galerie
