// The mail profiles of an administered server (named SMTP configurations it keeps): listed
// by name, created, renamed, edited and deleted locally, then sent to the server when the
// dialog is validated. The configuration of the selected profile is edited in the
// messaging parameters panel. Validation sends the deletions in order (the first failure
// ends them), then each created or modified profile by itself, and reports the failures
// together. Without the modification right nothing can be changed or sent.
// GUI thread only.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "console/lists/grid/KVInfoColonneClientGraphique.h"
#include "console/mail/I_ServiceProfilsMessagerie.h"
#include "console/ui/forms/KVSkinForm.h"
#include "framework/core/ResourceStrings.h"
#include "framework/core/TypeInfo.h"
#include "framework/database/TypeListe.h"
#include "framework/database/Xi.h"
#include "framework/mail/ParametresInternet.h"

class IAttente;
class IInformationApplication;
class ISessionsClientsHttp;
class TFrameParametresMessagerie;
class TKVButton;
class TKVCustomSkinPanel;
class TKVSkinListe;
class TListeProxiesServicesInvocables;

KV_RESOURCESTRING(FicheGestionProfilsMessagerie_RS_Titre, "Gestion des profils d'envoi d'e-mails")
KV_RESOURCESTRING(FicheGestionProfilsMessagerie_RS_NouveauProfil, "Nouveau profil d'envoi d'e-mails")
KV_RESOURCESTRING(FicheGestionProfilsMessagerie_RS_Nom, "Nom")
KV_RESOURCESTRING(FicheGestionProfilsMessagerie_RS_SelectionnerProfil,
                  "Sélectionner un profil d'envoi d'e-mails dans la liste")
KV_RESOURCESTRING(FicheGestionProfilsMessagerie_RS_Annuler, "Annuler")
KV_RESOURCESTRING(FicheGestionProfilsMessagerie_RS_Valider, "Valider")
KV_RESOURCESTRING(FicheGestionProfilsMessagerie_RS_NomExistant, "Un profil d'envoi d'e-mails existe déjà avec ce nom")
KV_RESOURCESTRING(FicheGestionProfilsMessagerie_RS_Echecs_D, "%d échec(s)")

// What became of a row since the server's list was read.
KV_ENUM(TypeStatutModificationProfil, std::uint8_t, SMP_NonModifie, SMP_Cree, SMP_Modifie)

// One row of the dialog's table.
struct TypeAffProfilMessagerie
{
  TypeProfilMessagerie Profil;
  TypeStatutModificationProfil Statut = SMP_NonModifie;
};

// The rows, with one sorted access on the profile's name that refuses a second row of
// the same name (the user's locale, letter case counting): such an insertion or update
// fails.
class TAffichageProfilMessagerie : public TXi<TypeAffProfilMessagerie>
{
public:
  TAffichageProfilMessagerie();
  // The row at ARang (from 1) in name order into ALigne; its number, 0 when none.
  std::uint32_t GetProfilDeRang(std::int32_t ARang, TypeAffProfilMessagerie& ALigne);
  // The position (from 1) in name order of a row, 0 when none.
  std::int32_t RangDeNumero(std::uint32_t ANumero);
  // The rows' numbers in name order.
  std::vector<std::uint32_t> NumerosParNom();

private:
  TIndexComparaison<TypeAffProfilMessagerie>* FParNom = nullptr;
};

class TFicheGestionProfilsMessagerie;

// The list's one column: the profiles' names.
class TInfoColProfilMessagerie : public TKVInfoColonneClientGraphique
{
  KV_CLASSE(TInfoColProfilMessagerie, TKVInfoColonneClientGraphique)
  using TKVInfoColonneClientGraphique::TKVInfoColonneClientGraphique;

  static TInfoColProfilMessagerie& CreateCol(TFicheGestionProfilsMessagerie* AFiche,
                                             TAffichageProfilMessagerie* AAffichageProfils, TKVSkinListe& AListe,
                                             const std::string& ANom, std::int32_t ALargeur);

  void DessinerCelluleTitre(std::int32_t ACol, std::int32_t ARow, const TRect& ARect, TListORBDrawState AState) override;
  void DessinerCellule(std::int32_t ACol, std::int32_t ARow, const TRect& ARect, TListORBDrawState AState) override;
  void DessinerCelluleCreation(std::int32_t ACol, std::int32_t ARow, const TRect& ARect,
                               TListORBDrawState AState) override;
  void AppliquerProcedureEdition(std::int32_t ACol, std::int32_t ARow, TypeToucheDeValidation& AToucheValidation,
                                 bool& AContinuer) override;

private:
  TFicheGestionProfilsMessagerie* FFiche = nullptr;
  TAffichageProfilMessagerie* FAffichageProfils = nullptr;
};

class TFicheGestionProfilsMessagerie : public TKVSkinForm
{
  KV_CLASSE(TFicheGestionProfilsMessagerie, TKVSkinForm)
  // The three services outlive the dialog and go on to the messaging parameters panel.
  TFicheGestionProfilsMessagerie(QObject* AOwner, IInformationApplication* AInformationApplication,
                                 ISessionsClientsHttp* ASessions, IAttente* AAttente,
                                 bool AAfficherAnciennesVersionsTLS);
  ~TFicheGestionProfilsMessagerie() override;

  // Each profile as an unchanged row.
  void ChargerProfils(const TArrayProfilMessagerie& AProfils);
  void SetModificationAutorisee(bool AValeur);
  bool ModificationAutorisee() const { return FModificationAutorisee; }
  // The panel's configuration into the selected row when it differs; the row is then
  // modified, unless it is a new one.
  void EnregistrerProfilCourant();
  // The changes sent to the server without waiting, each once the one before is answered:
  // the deletions in their order (the first failure ends them), then each created or
  // modified row by itself. AFin gets the number of failures, each failure's message
  // appended to its text after a line break.
  void AppliquerModifications(TRef<IServiceProfilsMessagerie> AService,
                              std::function<void(std::int32_t AEchecs, const std::string& AMessages)> AFin);

  // Handlers.
  void KVSkinFormArrondieCreate();
  void KVSkinFormArrondieDestroy();
  void KVSkinFormArrondieShow();
  void BtnValiderClick();
  std::string ListeProfilsSurAccederInfoFantome(std::int32_t ACol, std::int32_t ARow);
  bool ListeProfilsSurRequeteCreation(TListCoord ACellule);
  bool ListeProfilsSurRequeteSelection(TListCoord ACellule);
  void ListeProfilsSurSelection();
  void ListeProfilsSurSuppression();

  // The name edit of the list's row ARow: the in-place input, then AppliquerNom.
  void EditerNom(std::int32_t ACol, std::int32_t ARow, TypeToucheDeValidation& AToucheValidation);
  // A name entered on the list's row ARow (the creation row or a profile's); nothing for
  // an empty text. A name already taken is refused with a message.
  void AppliquerNom(std::int32_t ARow, const std::string& ATexte);
  // The list row of a profile row, and back (0 when none).
  std::int32_t LigneDeRang(std::int32_t ARang) const;
  std::int32_t RangDeLigne(std::int32_t ARow) const;
  // The list's row for the creation of a profile, -1 without it.
  std::int32_t LigneCreation() const;

  TKVCustomSkinPanel* PanelListe() const { return FPanelListe; }
  TKVSkinListe* ListeProfils() const { return FListeProfils; }
  TKVCustomSkinPanel* PanelParametres() const { return FPanelParametres; }
  TKVCustomSkinPanel* PanelBoutons() const { return FPanelBoutons; }
  TKVButton* BtnValider() const { return FBtnValider; }
  TKVButton* BtnAnnuler() const { return FBtnAnnuler; }
  TFrameParametresMessagerie* Frame() const { return FFrame; }
  TAffichageProfilMessagerie& AffichageProfils() const { return *FAffichageProfils; }
  const TypeListe<std::string>& ProfilsSupprimes() const { return FProfilsSupprimes; }

  // Called with each dialog GererProfilsMessagerie opens, before it is shown (tests).
  static void SetObservateurOuverture(std::function<void(TFicheGestionProfilsMessagerie*)> AObservateur);

protected:
  void showEvent(QShowEvent* AEvenement) override;
  void resizeEvent(QResizeEvent* AEvenement) override;

private:
  void Disposer();
  void MajNombreLignes();
  // The selected row's number, 0 when none.
  std::uint32_t NumeroSelectionne() const;
  void SelectionnerNumero(std::uint32_t ANumero);

  TRef<IInformationApplication> FInformationApplication;
  TRef<ISessionsClientsHttp> FSessions;
  TRef<IAttente> FAttente;
  bool FModificationAutorisee = false;
  bool FAfficherAnciennesVersionsTLS = false;
  TFrameParametresMessagerie* FFrame = nullptr;
  std::unique_ptr<TAffichageProfilMessagerie> FAffichageProfils;
  TypeListe<std::string> FProfilsSupprimes;
  // The row whose configuration the panel shows, 0 when none.
  std::uint32_t FNumeroAffiche = 0;

  TKVCustomSkinPanel* FPanelListe = nullptr;
  TKVSkinListe* FListeProfils = nullptr;
  TKVCustomSkinPanel* FPanelParametres = nullptr;
  TKVCustomSkinPanel* FPanelBoutons = nullptr;
  TKVButton* FBtnValider = nullptr;
  TKVButton* FBtnAnnuler = nullptr;
};

// The whole use of the dialog: the server's profiles read (without waiting), shown, and on
// validation the changes sent, the failures reported together ("%d échec(s)" and their
// messages). Nothing without a service. AFin (may be empty) runs once it is all over, with
// the failure to read the profiles when there was one.
void GererProfilsMessagerie(IInformationApplication* AInformationApplication, ISessionsClientsHttp* ASessions,
                            IAttente* AAttente, bool AModificationAutorisee, IServiceProfilsMessagerie* AService,
                            bool AAfficherAnciennesVersionsTLS, std::function<void(std::exception_ptr)> AFin = nullptr);

// The mail profiles service of a peer's proxy list; raises "Service non recensé %s" when
// the peer does not offer it.
TRef<IServiceProfilsMessagerie> GetServiceProfilsMessagerie(const TListeProxiesServicesInvocables& AProxies);
