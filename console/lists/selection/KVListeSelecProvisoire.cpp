// Provisional bodies of the frame's operations whose units are still being written:
// checks, selection and actions. Each goes when its unit defines it.
#include "console/lists/selection/KVListeSelec.h"

// ---- Checks, selection and actions ----

void TListeSelec::BrancherCochesEtActions() {}
// The last two arguments are ignored and no notification is sent from here: this body touches just
// the two sets, FCoches and FDecoches.
void TListeSelec::SetEtatCoche(std::int32_t ALigne, TypeEtatCoche AEtat, std::uint8_t, bool)
{
  // Leaving both sets first keeps a line in at most one of them. A line in FDecoches that becomes
  // cEtatCoche moves to FCoches, and a state matching neither test below leaves the line in
  // neither set.
  FCoches.erase(ALigne);
  FDecoches.erase(ALigne);
  if (AEtat == cEtatCoche) FCoches.insert(ALigne);
  if (AEtat == cEtatDecoche) FDecoches.insert(ALigne);
}
bool TListeSelec::NotifierChangementCoche(bool, bool) { return false; }
void TListeSelec::MettreAJourBoutons() {}
void TListeSelec::CocherLignes(const std::vector<std::int32_t>&) {}
// Answers with the checked lines, so selection and checks are one set here, and SelectionnerLignes
// has no effect on the answer.
std::vector<std::int32_t> TListeSelec::GetLignesSelectionnees() { return GetLignesCochees(); }
std::vector<std::int32_t> TListeSelec::GetLignesAutorisees() { return {}; }
void TListeSelec::SelectionnerLignes(const std::vector<std::int32_t>&) {}
void TListeSelec::BoutonCrayonClick(TObject*) {}
void TListeSelec::BoutonPoubelleClick(TObject*) {}
void TListeSelec::BoutonFlecheClick(TObject*, std::intptr_t) {}
void TListeSelec::ListeChoixSelectKind(TKVCustomSkinListe*, std::int32_t, std::int32_t, TypeCellSelectKind&) {}
void TListeSelec::ListeChoixHtmlNodeMouseUp(TObject*, std::int32_t, std::int32_t, TAbstractInfoColonne*,
                                            const std::vector<THtmlBlock*>&, const std::vector<THtmlInLine*>&)
{
}
void TListeSelec::ListeChoixHtmlBeforeBrowse(TObject*, std::int32_t, std::int32_t, THtmlContent*, bool&) {}
