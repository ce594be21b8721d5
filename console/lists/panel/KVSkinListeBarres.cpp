// The panel's side of its bars: what a click on a built-in or level button does, the
// scrolling phases.
#include "console/lists/grid/KVAscenseursListe.h"
#include "console/lists/grid/KVLibellesCurseursTri.h"
#include "console/lists/panel/KVCustomSkinListe.h"

// Creates the panel's two bars and turns their clicks and scrolling phases into actions or into
// the owner's events. CreerAscenseurs has to run before AjouterBouton, which returns null while
// the bar it needs is missing, and it creates the horizontal bar before wrapping that bar's two
// labels. Button events pass the panel as sender, whereas the scrolling events pass the bar
// itself.
void TKVCustomSkinListe::TSuppresseurLibelle::operator()(TInfosLibelle* ALibelle) const { delete ALibelle; }

void TKVCustomSkinListe::CreerAscenseurs()
{
  FAscenseurV = new TKVAscenseurVListe(this, this);
  FAscenseurH = new TKVAscenseurHListe(this, this);
  FLibelleExtraction.reset(new TInfosLibelle(this, FAscenseurH->LibelleExtraction()));
  FLibelleSelection.reset(new TInfosLibelle(this, FAscenseurH->LibelleSelection()));
}

// For bCle, bPoubelle and bExport the owner's event replaces the built-in action. bDeploiement
// does both, the grid first, so the handler finds the tree already changed. The buttons that only
// raise an event do nothing without a handler.
void TKVCustomSkinListe::ClicBoutonInterne(TypeBoutonInterne ABouton, TKVFlatBoutonImage* ABoutonClique)
{
  auto evenement = [this](const TNotifyEvent& AEvenement) {
    if (AEvenement) AEvenement(this);
  };
  switch (ABouton)
  {
    case bRecherche: FRecherche.OuvrirRecherche(); break;
    case bCle:
      if (FOnBoutonCleClick)
        FOnBoutonCleClick(this);
      else
        ConfigurerColonnesParDefaut();
      break;
    case bCrayon: evenement(FOnBoutonCrayonClick); break;
    case bPlus: evenement(FOnBoutonPlusClick); break;
    case bPoubelle:
      if (FOnBoutonPoubelleClick)
        FOnBoutonPoubelleClick(this);
      else
        Grille().SupprimerLigneSelectionnee();
      break;
    case bDeploiement:
      // The button's down state decides between deploying and folding; without a button everything
      // is folded.
      Grille().ToutDeployer(ABoutonClique && ABoutonClique->GetDown());
      evenement(FOnBoutonDeploiementClick);
      break;
    case bStat: evenement(FOnBoutonStatClick); break;
    case bCumulEnListe: evenement(FOnBoutonFamillesClick); break;
    case bExport:
      if (FOnBoutonCSVClick)
        FOnBoutonCSVClick(this);
      else
        CopierDansPressePapiers();
      break;
    case bImport: evenement(FOnBoutonImportClick); break;
    case bFlecheHaut:
    // The button's Tag gives the direction; without a button it is -1 for up and 1 for down.
    case bFlecheBas: BoutonFlecheClick(ABoutonClique ? ABoutonClique->Tag() : (ABouton == bFlecheHaut ? -1 : 1)); break;
    default: break;
  }
}

void TKVCustomSkinListe::ClicBoutonNiveau()
{
  if (FOnBoutonNiveauClick) FOnBoutonNiveauClick(this);
}

void TKVCustomSkinListe::DebutDefilementAscenseur(TKVAscenseurListe* AAscenseur)
{
  if (FOnBeforeScroll) FOnBeforeScroll(AAscenseur);
}

void TKVCustomSkinListe::FinDefilementAscenseur(TKVAscenseurListe* AAscenseur)
{
  if (FOnScrollBarMouseUp) FOnScrollBarMouseUp(AAscenseur);
}

TKVSkinListeBoutonImage* TKVCustomSkinListe::AjouterBouton(bool AVertical, std::int32_t APosition)
{
  TKVAscenseurListe* barre = AVertical ? static_cast<TKVAscenseurListe*>(FAscenseurV)
                                       : static_cast<TKVAscenseurListe*>(FAscenseurH);
  if (!barre) return nullptr;
  // Tag 0, and the grid does not take the focus after its click. Not a tab stop, but the
  // focus by a click, which the flat button needs to take the click at all.
  auto bouton = std::make_unique<TKVSkinListeBoutonImage>(this, false, barre);
  bouton->SetTag(0);
  bouton->setFocusPolicy(Qt::ClickFocus);
  // Kept before the move, which leaves bouton empty. The bar takes the ownership, so the caller
  // must not delete the returned pointer.
  TKVSkinListeBoutonImage* b = bouton.get();
  barre->AjouterBoutonSupplementaire(std::move(bouton), APosition);
  barre->Disposer();
  return b;
}
