/*
 * Builds the HTML message for a checker that failed to load and stores the correction settings
 * shared by the process. The message fills resource texts with entity-encoded values, and the free
 * getters and setters go through the single object returned by Etat().
 */
#include "console/html/correction/I_SpellRichEditDialog.h"

#include "framework/core/FragmentSgml.h"

namespace
{
struct TEtatCorrection
{
  std::string FLangue;
  bool FAutorisee = false;
  TRef<IInstanciateurSpellRichEditDialog> FInstanciateur;
};

TEtatCorrection& Etat()
{
  // A local static is constructed on first use, so the settings exist even for a caller running
  // during static initialisation.
  static TEtatCorrection etat;
  return etat;
}

std::string RemplacerMarqueS(std::string AModele, const std::string& AValeur)
{
  // Replaces the first mark only, and a text without one comes back unchanged.
  if (const std::size_t p = AModele.find("%s"); p != std::string::npos) AModele.replace(p, 2, AValeur);
  return AModele;
}
}  // namespace

std::string TGenHTML::SpellCheckerNotSupported(const std::string& ALangue, const std::string& AParametreWnd)
{
  std::string l3 = LoadResString(I_SpellRichEditDialog_RS_SpellCheckerNotSupported_l3);
  if (AParametreWnd.empty())
  {
    // No page to open: the words stay, the link goes.
    const std::size_t a = l3.find("<a ");
    // A missing opening tag passes npos on to fa, which skips the erase.
    const std::size_t fa = a == std::string::npos ? a : l3.find('>', a);
    if (fa != std::string::npos) l3.erase(a, fa - a + 1);
    if (const std::size_t f = l3.find("</a>"); f != std::string::npos) l3.erase(f, 4);
  }
  else
    l3 = RemplacerMarqueS(l3, EncoderEntitesSgml(AParametreWnd, false));
  // The language's name is text inside HTML: its entities encoded.
  return RemplacerMarqueS(LoadResString(I_SpellRichEditDialog_RS_SpellCheckerNotSupported_l1), EncoderEntitesSgml(ALangue, false)) +
         "<br />" + LoadResString(I_SpellRichEditDialog_RS_SpellCheckerNotSupported_l2) + "<br />" + l3;
}

// The reference follows later calls of the setter; copy the string to keep a value.
const std::string& LangueCorrectionActive() { return Etat().FLangue; }
void SetLangueCorrectionActive(const std::string& ATag) { Etat().FLangue = ATag; }
bool CorrectionOrthographiqueAutorisee() { return Etat().FAutorisee; }
void SetCorrectionOrthographiqueAutorisee(bool AValeur) { Etat().FAutorisee = AValeur; }
TRef<IInstanciateurSpellRichEditDialog> InstanciateurDialogueCorrection() { return Etat().FInstanciateur; }
void SetInstanciateurDialogueCorrection(TRef<IInstanciateurSpellRichEditDialog> AInstanciateur)
{
  Etat().FInstanciateur = std::move(AInstanciateur);
}
