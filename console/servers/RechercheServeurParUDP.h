// The search for the product's servers on the local network: a presence request sent by
// UDP to the multicast group and to the broadcast address in turn (the group only once
// it has answered), every server's announce listed with this console's verdict on it,
// and the row the user picks. A server's answer proves nothing: its row only fills an
// address and a port that the caller's own login then checks; a row the console refuses
// cannot be picked, and one that stops answering goes after 7 s. Also the dialog of the
// search's advanced parameters (port and group). GUI thread only.
#pragma once

#include <sys/socket.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "console/lists/grid/KVInfoColonneClientGraphique.h"
#include "console/servers/I_ParametresRechercheUDP.h"
#include "console/ui/forms/KVSkinForm.h"
#include "framework/application/Version.h"
#include "framework/core/ProduitKovalin.h"
#include "framework/core/ResourceStrings.h"
#include "framework/database/Xi.h"
#include "framework/transport/EnvoiHost.h"

class IInformationApplication;
class QSocketNotifier;
class QTimer;
class TKVButton;
class TKVEdit;
class TKVFlatBoutonImage;
class TKVLabel;
class TKVSkinListe;
class TKVCustomSkinPanel;

KV_RESOURCESTRING(RechercheServeurParUDP_RS_Caption, "Rechercher un serveur sur le réseau")
KV_RESOURCESTRING(RechercheServeurParUDP_RS_Consigne, "Serveurs du réseau accessible au numéro de port UDP")
KV_RESOURCESTRING(RechercheServeurParUDP_RS_Fermer, "Fermer")
KV_RESOURCESTRING(RechercheServeurParUDP_RS_Demande_S, "Demande présence serveur depuis %s")
KV_RESOURCESTRING(RechercheServeurParUDP_RS_EchecInitialisation_DSS,
                  "L'initialisation de la recherche UDP a échoué (%2:s, %0:d) : %1:s")
KV_RESOURCESTRING(RechercheServeurParUDP_RS_EchecEnvoi_DSS, "La recherche UDP a échoué (%2:s, %0:d) : %1:s")
KV_RESOURCESTRING(RechercheServeurParUDP_RS_EchecReception_DS, "Échec de la fonction recvfrom [%0:d] : %1:s")
KV_RESOURCESTRING(RechercheServeurParUDP_RS_ServeurIndetermine, "Serveur indéterminé ...")
KV_RESOURCESTRING(RechercheServeurParUDP_RS_TitrePoste, "Poste")
KV_RESOURCESTRING(RechercheServeurParUDP_RS_TitreNomBase, "Nom de la base")
KV_RESOURCESTRING(RechercheServeurParUDP_RS_TitreVersion, "Version")
KV_RESOURCESTRING(ParametrageRechercheUDP_RS_Caption, "Paramétrage avancé recherche UDP")
KV_RESOURCESTRING(ParametrageRechercheUDP_RS_Port, "Port :")
KV_RESOURCESTRING(ParametrageRechercheUDP_RS_Groupe, "Adresse groupe multicast :")
KV_RESOURCESTRING(ParametrageRechercheUDP_RS_Valider, "&Valider")
KV_RESOURCESTRING(ParametrageRechercheUDP_RS_Reinitialiser, "Réinitialiser")
KV_RESOURCESTRING(ParametrageRechercheUDP_RS_Annuler, "&Annuler")
KV_RESOURCESTRING(ParametrageRechercheUDP_RS_AdresseInvalide_S, "Adresse de type IPV4 invalide : %s")

// One answering server.
struct TypeAffichageServeurUDP
{
  // Where the answer came from (address and UDP port); identifies the row.
  sockaddr_storage Adresse{};
  std::uint16_t PortTCP = 0;
  // One of this machine's own addresses (loopback not counted).
  bool AdresseLocale = false;
  std::string Hote;
  // PKV_NONASSIGNE: a server that did not say what it is.
  TypeProduitKovalin GenreProduit = PKV_NONASSIGNE;
  std::string NomBase;
  TypeVersion Version;
  std::string StrVersion;
  TypeCompatibiliteApplications VersionCompatible = CA_MiseAJourInutile;
  // Tick count (ms) after which the row expires.
  std::int64_t TickcountMax = 0;
};

// The verdicts under which a server may be chosen.
bool ServeurUDPSelectionnable(TypeCompatibiliteApplications AVerdict);

// The answering servers: by address (a server's row), and in display order (this
// machine's own first, then by address, then by base name).
class TXiServeurSignaleUDP : public TXi<TypeAffichageServeurUDP>
{
public:
  TXiServeurSignaleUDP();
  // 0 when no row has that address.
  std::uint32_t NumeroDeAdresse(const sockaddr_storage& AAdresse) const;
  std::vector<std::uint32_t> NumerosAffiches() const;

private:
  TIndexComparaison<TypeAffichageServeurUDP>* FParAdresse = nullptr;
  TIndexComparaison<TypeAffichageServeurUDP>* FAffichage = nullptr;
};

KV_ENUM(TypeColListeServeursUDP, std::uint8_t, colNomPoste, colNomBase, colVersion)

class TFicheRechercheServeurParUDP;

class TInfoColonneListeServeursUDP : public TKVInfoColonneSuppressionDefinirColonnesAEradiquer
{
  KV_CLASSE(TInfoColonneListeServeursUDP, TKVInfoColonneSuppressionDefinirColonnesAEradiquer)
  using TKVInfoColonneSuppressionDefinirColonnesAEradiquer::TKVInfoColonneSuppressionDefinirColonnesAEradiquer;

  static TInfoColonneListeServeursUDP& CreateCol(TFicheRechercheServeurParUDP* AFiche, TKVSkinListe& AListe,
                                                 TypeColListeServeursUDP AColonne, std::int32_t ALargeur);
  TypeColListeServeursUDP Colonne() const { return FColonne; }
  void DessinerCellule(std::int32_t ACol, std::int32_t ARow, const TRect& ARect, TListORBDrawState AState) override;
  void DessinerCelluleTitre(std::int32_t ACol, std::int32_t ARow, const TRect& ARect, TListORBDrawState AState) override;
  void AppliquerProcedureEdition(std::int32_t ACol, std::int32_t ARow, TypeToucheDeValidation& AToucheValidation,
                                 bool& AContinuer) override;

private:
  TFicheRechercheServeurParUDP* FFiche = nullptr;
  TypeColListeServeursUDP FColonne = colNomPoste;
};

// What the search takes from its surroundings: the clock of the rows' expiry, the
// requests' period and the broadcast destination (a test keeps both destinations on
// loopback and gives the ticks itself).
struct TEnvironnementRechercheUDP
{
  std::function<std::int64_t()> Horloge;  // TickCountActuel when empty
  std::int32_t IntervalleMs = 5000;
  std::string AdresseDiffusion = "255.255.255.255";
};

class TFicheRechercheServeurParUDP : public TKVSkinForm
{
  KV_CLASSE(TFicheRechercheServeurParUDP, TKVSkinForm)
  explicit TFicheRechercheServeurParUDP(QObject* AOwner = nullptr);
  ~TFicheRechercheServeurParUDP() override;

  // Runs the search. True when closed with OK on exactly one row, then in AServeur.
  // AParametres receives the dialog's parameters in every case (a port changed then
  // cancelled still reaches the caller).
  static bool Executer(TypeParametresRechercheUDP& AParametres, const TypeParametresRechercheUDP& AParametresParDefaut,
                       IInformationApplication* AInformationApplication, bool AAvecNomBase,
                       std::int32_t ANombreNumerosVersion, std::int32_t AProduits, std::int32_t AApplications,
                       const std::string& ALibelleBoutonCreer, TypeAffichageServeurUDP& AServeur,
                       const std::string& ATitre = {}, const std::string& AConsigne = {});

  // Prepares the request, the columns and the socket, then sends the first request to
  // the group. Raises when the socket cannot be opened or the request not sent.
  void Initialiser(const TypeParametresRechercheUDP& AParametres, const TypeParametresRechercheUDP& AParametresParDefaut,
                   IInformationApplication* AInformationApplication, bool AAvecNomBase,
                   std::int32_t ANombreNumerosVersion, std::int32_t AProduits, std::int32_t AApplications,
                   const std::string& ALibelleBoutonCreer, const std::string& ATitre, const std::string& AConsigne);

  // A test drives the dialogs that Executer opens, and chooses their surroundings.
  static void SetObservateurOuverture(std::function<void(TFicheRechercheServeurParUDP*)> AObservateur);
  static void SetEnvironnement(TEnvironnementRechercheUDP AEnvironnement);

  const TypeParametresRechercheUDP& Parametres() const { return FParametres; }
  const std::vector<std::uint8_t>& Demande() const { return FDemande; }
  // 0 the group, 1 broadcast.
  std::int32_t DerniereDestination() const { return FDerniereDestination; }
  bool SansReponseMulticast() const { return FSansReponseMulticast; }
  const sockaddr_storage& Destination(std::int32_t AIndex) const { return FDestinations[AIndex & 1]; }
  // The local port the answers come back to; 0 without a socket.
  std::uint16_t PortLocal() const;
  // The rows in display order.
  std::vector<TypeAffichageServeurUDP> ServeursAffiches() const;
  // Row from 0 in display order; nullptr outside.
  const TypeAffichageServeurUDP* ServeurDeLigne(std::int32_t ALigne) const;

  TKVSkinListe* ListeServeursUDP() const { return FListeServeursUDP; }
  TKVEdit* EditPortUDP() const { return FEditPortUDP; }
  TKVButton* BoutonCreer() const { return FBoutonCreer; }
  TKVButton* BoutonFermer() const { return FBoutonFermer; }
  TKVFlatBoutonImage* BoutonParametrage() const { return FBoutonParametrage; }
  TKVLabel* LabelConsigne() const { return FLabelConsigne; }

  // The 5-second tick: next request, then the purge of silent servers.
  void TraiterMinuterie();
  // Reads every datagram waiting on the socket.
  void TraiterReception();
  // Leaving the port field: a valid new port restarts the search.
  void EditPortUDPExit();
  void BoutonParametrageClick();

  // Cells, for the list's columns.
  void DessinerCellule(TInfoColonneListeServeursUDP& AColonne, std::int32_t ALigne, const TRect& ARect);
  void DessinerCelluleTitre(TInfoColonneListeServeursUDP& AColonne, const TRect& ARect);
  void EditerLigne();

protected:
  void resizeEvent(QResizeEvent* AEvenement) override;
  bool eventFilter(QObject* AObjet, QEvent* AEvenement) override;

private:
  void CalculerDestinations();
  void OuvrirSocket();
  void FermerSocket();
  void EnvoyerDemande(std::int32_t ADestination);
  // A send's failure shown with the tick stopped meanwhile.
  void EnvoyerEtSignaler(std::int32_t ADestination);
  void TraiterReponse(const sockaddr_storage& ADe, const std::vector<std::uint8_t>& ACharge);
  void Purger(bool AGarderSelection);
  void RelancerRecherche();
  void MettreAJourBoutonCreer();
  void AjusterColonnes();
  std::int64_t Maintenant() const;

  TKVCustomSkinPanel* FPanelConfiguration = nullptr;
  TKVLabel* FLabelConsigne = nullptr;
  TKVEdit* FEditPortUDP = nullptr;
  TKVFlatBoutonImage* FBoutonParametrage = nullptr;
  TKVSkinListe* FListeServeursUDP = nullptr;
  TKVCustomSkinPanel* FPanelBoutons = nullptr;
  TKVButton* FBoutonCreer = nullptr;
  TKVButton* FBoutonFermer = nullptr;

  TypeParametresRechercheUDP FParametres;
  TypeParametresRechercheUDP FParametresParDefaut;
  std::vector<std::uint8_t> FDemande;
  bool FSansReponseMulticast = true;
  std::int32_t FDerniereDestination = 0;
  std::int32_t FNombreNumerosVersion = 0;
  std::int32_t FProduits = 0;
  std::int32_t FApplications = 0;
  bool FAvecNomBase = false;
  bool FColonnesCreees = false;
  TProgrammeCourant FProgramme;
  QTimer* FTimer = nullptr;
  int FSocket = -1;
  std::unique_ptr<QSocketNotifier> FNotification;
  sockaddr_storage FDestinations[2]{};
  std::unique_ptr<TXiServeurSignaleUDP> FServeurs;
  // Table numbers in display order, row 0 first.
  std::vector<std::uint32_t> FLignes;
  TEnvironnementRechercheUDP FEnvironnement;
};

class TFicheParametrageRechercheUDP : public TKVSkinForm
{
  KV_CLASSE(TFicheParametrageRechercheUDP, TKVSkinForm)
  explicit TFicheParametrageRechercheUDP(QObject* AOwner = nullptr);

  // True with the edited port and group on OK.
  static bool Executer(TypeParametresRechercheUDP& AParametres, const TypeParametresRechercheUDP& AParametresParDefaut);
  static void SetObservateurOuverture(std::function<void(TFicheParametrageRechercheUDP*)> AObservateur);

  void Initialiser(const TypeParametresRechercheUDP& AParametres, const TypeParametresRechercheUDP& AParametresParDefaut);
  // The edited values; raises on an invalid port or group text.
  TypeParametresRechercheUDP Resultat() const;

  TKVEdit* EditPort() const { return FEditPort; }
  TKVEdit* EditAdresseMulticastIPV4() const { return FEditAdresseMulticastIPV4; }
  TKVButton* BoutonValider() const { return FBoutonValider; }
  TKVButton* BoutonReInitialiser() const { return FBoutonReInitialiser; }
  TKVButton* BoutonAnnuler() const { return FBoutonAnnuler; }

  void BoutonReInitialiserClick();
  // Leaving a field, AVers the control that takes the focus.
  void EditPortExit(QWidget* AVers);
  void EditAdresseMulticastIPV4Exit(QWidget* AVers);

protected:
  bool eventFilter(QObject* AObjet, QEvent* AEvenement) override;

private:
  void Valider();

  TKVLabel* FLabelPort = nullptr;
  TKVEdit* FEditPort = nullptr;
  TKVLabel* FLabelGroupeMulticastIPV4 = nullptr;
  TKVEdit* FEditAdresseMulticastIPV4 = nullptr;
  TKVButton* FBoutonValider = nullptr;
  TKVButton* FBoutonReInitialiser = nullptr;
  TKVButton* FBoutonAnnuler = nullptr;
  TypeParametresRechercheUDP FParametres;
  TypeParametresRechercheUDP FParametresParDefaut;
};
