#include "console/security/FrameUtilisateurConnecte.h"

#include <algorithm>

#include "console/framework/ColonnesUtilisateursConnectes.h"
#include "console/lists/grid/KVAscenseursListe.h"
#include "console/lists/panel/KVCustomSkinListe.h"
#include "console/ui/controls/KVFlatBoutonImage.h"

namespace frame_utilisateur_connecte
{
// A column of the list: the texts the table computed at load; a relayed client's user
// and state set off by two blanks.
class TInfoColUtilisateurConnecte : public TInfoColonne
{
public:
  TInfoColUtilisateurConnecte(TFrameUtilisateurConnecte& AFrame, TypeColonneUtilisateurConnecte AColonne)
      : TInfoColonne(ColonneUtilisateurConnecteEnChaine(AColonne), LibelleColonneUtilisateurConnecte(AColonne),
                     LibelleLongColonneUtilisateurConnecte(AColonne), LargeurColonneUtilisateurConnecte(AColonne), "",
                     false, nullptr),
        FFrame(AFrame),
        FColonne(AColonne)
  {
  }

  bool GetInfosCell(std::uint32_t ANumero, TListORBDrawState, TypeInfosCell& ACell) override
  {
    const TypeAffUtilisateurConnecte* l = FFrame.Table().Ligne(ANumero);
    if (!l) return false;
    std::string texte = l->StrAffiche[FColonne];
    if (!l->ConnexionDirecte && (FColonne == TCUC_NomUtil || FColonne == TCUC_EtatCnx)) texte = "  " + texte;
    ACell = TypeInfosCell::CreateStd(texte, taLeftJustify, "");
    return true;
  }

  // A relay's group line shows the relay's own cells.
  bool CompleterInfosCumul(std::uint32_t ANumero, TypeInfoCumul& AInfo, TypeInfosCell& ACell) override
  {
    const TypeAffUtilisateurConnecte* l = FFrame.Table().Ligne(ANumero);
    if (l && l->GenreCumul == gcuc_zororo)
    {
      AInfo.Texte = l->StrAffiche[FColonne];
      ACell = TypeInfosCell::CreateStd(AInfo.Texte, taLeftJustify, "");
    }
    return true;
  }

private:
  TFrameUtilisateurConnecte& FFrame;
  TypeColonneUtilisateurConnecte FColonne;
};
}  // namespace frame_utilisateur_connecte
using frame_utilisateur_connecte::TInfoColUtilisateurConnecte;

TFrameUtilisateurConnecte::TFrameUtilisateurConnecte(QWidget* AOwner, IServiceInfosServeur* AService)
    : TKVSkinFrame(AOwner), FTable(std::make_unique<TAffichageListeUtilisateurConnecte>()), FService(AService)
{
  SetName("FrameUtilisateurConnecte");
  FListe = new TKVSkinListe(this);
  FListe->SetName("ListeConnections");
  FListe->SetAlign(alClient);
  FListe->SetORBOptions(TORBOptions{AvecMultiSelec});
  FListe->SetNombreNiveaux(2);
  FListe->SetAvecBouton(bCumulEnListe, true);
  if (TKVFlatBoutonImage* b = FListe->GetBoutonInterne(bCumulEnListe))
    b->SetHint(LoadResString(FrameUtilisateurConnecte_RS_OrdonnerParMode));
  FListe->SetOnBoutonFamillesClick([this](TObject*) {
    const TKVFlatBoutonImage* b = FListe->GetBoutonInterne(bCumulEnListe);
    FTable->SetOrdonnerParMode(b && b->GetDown());
    Actualiser();
  });
  FListe->SetSurTrierColonnes([this](TObject*, TypeTrisChanges) {
    FTable->DefinirColonnesTri({ChaineEnColonneUtilisateurConnecte(FListe->GetColonneTri(1)),
                                ChaineEnColonneUtilisateurConnecte(FListe->GetColonneTri(2))});
    FListe->Grille().update();
  });
  ConstruireColonnes();
  Actualiser();
}

TFrameUtilisateurConnecte::~TFrameUtilisateurConnecte()
{
  if (FActions) FActions->SetActualisable(nullptr);
  FActions = nullptr;
  FListe->Grille().DelierInterfaceur();
}

void TFrameUtilisateurConnecte::ConstruireColonnes()
{
  TKovalinListe& g = FListe->Grille();
  g.DelierInterfaceur();
  FListe->ViderColonnes();
  std::vector<TypeColonneUtilisateurConnecte> colonnes{TCUC_Poste};
  if (FColonnes) colonnes.push_back(TCUC_Appli);
  colonnes.insert(colonnes.end(), {TCUC_EtatCnx, TCUC_Mode, TCUC_NomUtil, TCUC_Base, TCUC_DureeCnx});
  for (TypeColonneUtilisateurConnecte c : colonnes) g.AjouterColonne(std::make_unique<TInfoColUtilisateurConnecte>(*this, c));
  g.SetFixedCols(0);
  FListe->SetFixedRows(1);
  g.LierInterfaceur(FTable->Interfaceur());
  // A fresh list sorts by station, then by user.
  FListe->SetNombreTris(0);
  if (FListe->GetColonneTri(1).empty()) FListe->SetColonneTri(1, ColonneUtilisateurConnecteEnChaine(TCUC_Poste));
  if (FListe->GetColonneTri(2).empty()) FListe->SetColonneTri(2, ColonneUtilisateurConnecteEnChaine(TCUC_NomUtil));
  FTable->DefinirColonnesTri({ChaineEnColonneUtilisateurConnecte(FListe->GetColonneTri(1)),
                              ChaineEnColonneUtilisateurConnecte(FListe->GetColonneTri(2))});
  FListe->SetNombreTris(2);
}

void TFrameUtilisateurConnecte::SetActions(IActionAffichageUtilisateurConnecte* AActions)
{
  if (FActions) FActions->SetActualisable(nullptr);
  FActions = AActions;
  FIdentifiantSession = TGUID{};
  if (FActions)
  {
    FActions->SetActualisable(this);
    FIdentifiantSession = FActions->GetIdentifiant();
  }
  Actualiser();
}

void TFrameUtilisateurConnecte::SetGestionColonneApplication(IGestionColonneApplication* AColonnes)
{
  FColonnes = AColonnes;
  if (FColonnes)
  {
    FColonnes->InitialiserImages();
    FTable->SetAvecVersion(FColonnes->GereApplications());
  }
  ConstruireColonnes();
  Actualiser();
}

void TFrameUtilisateurConnecte::Actualiser()
{
  // Without the service the list shows no line.
  if (FService) FTable->Charger(FService.get());
  FListe->SetRowCount(FListe->FixedRows() + FTable->GetNombreLignes());
  FListe->Grille().update();
}

KV_CLASSE_IMPL(TFrameUtilisateurConnecte)
