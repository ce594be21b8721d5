// The host configuration screen: the kernel HTTP server's URL reservations and
// certificate bindings (which this host has not: those pages stay empty and hidden, their
// actions answer the "not available" message), and the maker's system services with
// start, stop and delete. Driven at opening by a request (Initialiser); every message
// goes through the simple-message service. GUI thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "console/administration/AdminConfigHttp.h"
#include "console/lists/grid/KVInfoColonneClientGraphique.h"
#include "console/shell/ConfigAdminWindows.h"
#include "console/shell/interfaces/ListeActions.h"
#include "console/ui/panels/KVFrame.h"
#include "framework/application/ServiceControlManager.h"
#include "framework/core/ResourceStrings.h"

// Declares the texts, list columns and frame through which a user views and alters host-level
// settings. The caller builds the frame, hands it a request through Initialiser, and shows the
// window only if that returns true; messages raised meanwhile wait until the window's events run.
// The frame keeps the data in vectors, and the three column classes hold a pointer back to it and
// read those vectors through its public accessors when a cell is painted. Service actions go from
// the current selection through a confirmation to the service manager, after which the lists are
// read again. PeutFermer has the last word on closing.
class IAttente;
class IExecuteurRequetesHttp;
class QWidget;
class TKVButton;
class TKVCheckBox;
class TKVEdit;
class TKVGroupBox;
class TKVLabel;
class TKVNumericEdit;
class TKVPageControl;
class TKVSkinListe;
// Needed ahead of its definition because the columns below store a pointer to the frame and the
// frame is defined after them. An inline column body that used FFrame would not compile here,
// since the type is still incomplete; such bodies belong out of line.
class TFrameConfigAdminWindows;

// The suffix of a name gives the arguments its text takes: _S one string, _D one integer, _SS two
// strings, no suffix none. CertificatIntrouvable_SS numbers its arguments (%0:s, %1:s), so a
// translation may reorder them. Keep suffix, placeholders and call sites in step when changing a
// text. Long texts are adjacent literals joined by the compiler, so the space ending each piece is
// what separates the words.
KV_RESOURCESTRING(FrameConfigAdminWindows_RS_ExplicationLiaisons,
                  "Il faut associer un certificat à un port TCP pour activer HTTPS sur ce port. Les certificats doivent "
                  "être dans le magasin de certificats Personnel de l'ordinateur local (et non de l'utilisateur courant "
                  "pour être visibles des services système) et doivent avoir pour rôle de garantir l'identité d'un "
                  "ordinateur distant.")
KV_RESOURCESTRING(FrameConfigAdminWindows_RS_Attention,
                  "Attention ! Les modifications effectuées ici affectent d'autres programmes sur cet ordinateur.")
KV_RESOURCESTRING(FrameConfigAdminWindows_RS_ExplicationReservations,
                  "Il faut réserver un préfixe d'URL pour le serveur HTTP : cela définit les droits d'utiliser certaines "
                  "URL pour des utilisateurs, des groupes d'utilisateurs ou des services.")
KV_RESOURCESTRING(FrameConfigAdminWindows_RS_FiltreReservations_S,
                  "Les préfixes d'URL sur fond vert sont ceux dont le chemin commence par \"%s\".")
KV_RESOURCESTRING(FrameConfigAdminWindows_RS_CreationReservation, "Réserver un nouveau préfixe d'URL")
KV_RESOURCESTRING(FrameConfigAdminWindows_RS_GroupeCreation,
                  "Création de liaisons depuis un certificat dans le magasin de certificats Personnel de l'ordinateur local")
KV_RESOURCESTRING(FrameConfigAdminWindows_RS_PortTcp, "Port TCP :")
KV_RESOURCESTRING(FrameConfigAdminWindows_RS_TypeLiaison, "Type de liaison :")
KV_RESOURCESTRING(FrameConfigAdminWindows_RS_LiaisonHote, "Créer une liaison pour l'hôte :")
KV_RESOURCESTRING(FrameConfigAdminWindows_RS_DefautIpV4, "Créer une liaison par défaut pour IP v4")
KV_RESOURCESTRING(FrameConfigAdminWindows_RS_DefautIpV6, "Créer une liaison par défaut pour IP v6")
KV_RESOURCESTRING(FrameConfigAdminWindows_RS_CreerLiaisons, "Créer les liaisons ...")
KV_RESOURCESTRING(FrameConfigAdminWindows_RS_CreerLiaison, "Créer la liaison ...")
KV_RESOURCESTRING(FrameConfigAdminWindows_RS_GroupeImport,
                  "Import de certificats dans le magasin de certificats Personnel de l'ordinateur local")
KV_RESOURCESTRING(FrameConfigAdminWindows_RS_LabelImport,
                  "Cet assistant vous permet d'importer des certificats depuis des fichiers.")
KV_RESOURCESTRING(FrameConfigAdminWindows_RS_LancerAssistant, "Lancer l'assistant...")
KV_RESOURCESTRING(FrameConfigAdminWindows_RS_TitreListeServices, "Liste des services système Kovalin :")
KV_RESOURCESTRING(FrameConfigAdminWindows_RS_Actualiser, "Actualiser")
KV_RESOURCESTRING(FrameConfigAdminWindows_RS_ActualiserHint, "Actualiser la liste des services")
KV_RESOURCESTRING(FrameConfigAdminWindows_RS_ProprietesService, "  Propriétés du service sélectionné  ")
KV_RESOURCESTRING(FrameConfigAdminWindows_RS_Description, "Description :")
KV_RESOURCESTRING(FrameConfigAdminWindows_RS_Executable, "Exécutable :")
KV_RESOURCESTRING(FrameConfigAdminWindows_RS_LancerServiceMenu, "Lancer le service ...")
KV_RESOURCESTRING(FrameConfigAdminWindows_RS_ArreterServiceMenu, "Arrêter le service ...")
KV_RESOURCESTRING(FrameConfigAdminWindows_RS_SupprimerServiceMenu, "Supprimer le service ...")
KV_RESOURCESTRING(FrameConfigAdminWindows_RS_Fermer, "Fermer")
KV_RESOURCESTRING(FrameConfigAdminWindows_RS_ColPrefixeUrl, "Préfixe d'URL")
KV_RESOURCESTRING(FrameConfigAdminWindows_RS_ColSddl, "Autorisations")
KV_RESOURCESTRING(FrameConfigAdminWindows_RS_ColHote, "Hôte")
KV_RESOURCESTRING(FrameConfigAdminWindows_RS_ColPortTcp, "Port TCP")
KV_RESOURCESTRING(FrameConfigAdminWindows_RS_ColCertificat, "Certificat")
KV_RESOURCESTRING(FrameConfigAdminWindows_RS_ColTitre, "Nom")
KV_RESOURCESTRING(FrameConfigAdminWindows_RS_ColVersion, "Version")
KV_RESOURCESTRING(FrameConfigAdminWindows_RS_ColEtat, "État")
KV_RESOURCESTRING(FrameConfigAdminWindows_RS_ColModeDeDemarrage, "Démarrage")
KV_RESOURCESTRING(FrameConfigAdminWindows_RS_AucunIP, "Aucun des deux protocoles IP V4 et IP V6 n'est activé sur ce poste")
KV_RESOURCESTRING(FrameConfigAdminWindows_RS_PrefixeReserve_S, "Le préfixe d'URL %s est maintenant réservé")
KV_RESOURCESTRING(FrameConfigAdminWindows_RS_PrefixeDejaReserve_S, "Le préfixe d'URL %s est déjà réservé.")
KV_RESOURCESTRING(FrameConfigAdminWindows_RS_ConfirmerSuppressionReservation_S,
                  "Confirmez-vous la suppression de la réservation du préfixe d'URL %s ?")
KV_RESOURCESTRING(FrameConfigAdminWindows_RS_ReservationSupprimee_S, "La réservation du préfixe d'URL %s a été supprimée.")
KV_RESOURCESTRING(FrameConfigAdminWindows_RS_ConfirmerSuppressionLiaison_S,
                  "Confirmez-vous la suppression de cette liaison avec le certificat %s ?")
KV_RESOURCESTRING(FrameConfigAdminWindows_RS_LiaisonSupprimee_S, "La liaison avec le certificat %s a été supprimée.")
KV_RESOURCESTRING(FrameConfigAdminWindows_RS_CertificatIntrouvable_SS,
                  "Certificat %0:s introuvable dans le magasin de certificats %1:s de l'ordinateur local")
KV_RESOURCESTRING(FrameConfigAdminWindows_RS_TitreImport, "Import de certificats")
KV_RESOURCESTRING(FrameConfigAdminWindows_RS_HoteVide,
                  "Vous devez spécifier l'hôte pour lequel vous souhaitez créer une liaison avec un certificat.")
KV_RESOURCESTRING(FrameConfigAdminWindows_RS_CertificatHote_S, "Ce certificat ne peut pas être utilisé pour identifier l'hôte %s.")
KV_RESOURCESTRING(FrameConfigAdminWindows_RS_LiaisonCreee, "Liaison créée avec succès")
KV_RESOURCESTRING(FrameConfigAdminWindows_RS_LiaisonsCreees, "Liaisons créées avec succès")
KV_RESOURCESTRING(FrameConfigAdminWindows_RS_ServicesSelectionnes_D, "%d services sélectionnés")
KV_RESOURCESTRING(FrameConfigAdminWindows_RS_LancerLesServices, "Lancer les services")
KV_RESOURCESTRING(FrameConfigAdminWindows_RS_LancerLeService, "Lancer le service")
KV_RESOURCESTRING(FrameConfigAdminWindows_RS_ArreterLesServices, "Arrêter les services")
KV_RESOURCESTRING(FrameConfigAdminWindows_RS_ArreterLeService, "Arrêter le service")
KV_RESOURCESTRING(FrameConfigAdminWindows_RS_SupprimerLesServices, "Supprimer les services")
KV_RESOURCESTRING(FrameConfigAdminWindows_RS_SupprimerLeService, "Supprimer le service")
KV_RESOURCESTRING(FrameConfigAdminWindows_RS_DemarrerService_S, "Voulez-vous vraiment démarrer le service %s ?")
KV_RESOURCESTRING(FrameConfigAdminWindows_RS_DemarrerServices, "Voulez-vous vraiment démarrer les services ?")
KV_RESOURCESTRING(FrameConfigAdminWindows_RS_ArreterService_S, "Voulez-vous vraiment arrêter le service %s ?")
KV_RESOURCESTRING(FrameConfigAdminWindows_RS_ArreterServices, "Voulez-vous vraiment arrêter les services ?")
KV_RESOURCESTRING(FrameConfigAdminWindows_RS_SupprimerService_S, "Voulez-vous vraiment supprimer le service %s ?")
KV_RESOURCESTRING(FrameConfigAdminWindows_RS_SupprimerServices, "Voulez-vous vraiment supprimer les services ?")
KV_RESOURCESTRING(FrameConfigAdminWindows_RS_OperationTarde_S,
                  "L'opération sur le service %s tarde à être effectuée.\r\nPeut-être s'agit-il d'un message bloquant "
                  "sur le service dans l'attente d'une réponse ?")
KV_RESOURCESTRING(FrameConfigAdminWindows_RS_MiseAJour_S,
                  "L'application associée au service %s est en cours de mise à jour.\r\n\r\nVeuillez patienter")
KV_RESOURCESTRING(FrameConfigAdminWindows_RS_MaximumInstances_S,
                  "Le nombre maximum d'instances de l'application associée au service %s est atteint.")
KV_RESOURCESTRING(FrameConfigAdminWindows_RS_MemeLigneDeCommande,
                  "Impossible de lancer 2 serveurs avec la même ligne de commande.")
KV_RESOURCESTRING(FrameConfigAdminWindows_RS_OperationImpossible_S,
                  "L'opération sur le service %s n'a pas pu être effectuée !")
KV_RESOURCESTRING(FrameConfigAdminWindows_RS_AdministrateurReservations,
                  "Il faut être administrateur du poste pour modifier les réservations d'URL.")
KV_RESOURCESTRING(FrameConfigAdminWindows_RS_AdministrateurRequis,
                  "Il faut être administrateur du poste pour modifier ces paramètres.")
KV_RESOURCESTRING(FrameConfigAdminWindows_RS_FermerMalgreTout, "Souhaitez-vous malgré tout fermer cette fenêtre ?")

enum TypeColonneReservation : std::uint8_t { crPrefixeUrl, crSddl };
// These enums are unscoped, so their enumerators share one namespace with those of the two other
// column enums, and a name may be used once across the three. The numbers do overlap:
// crPrefixeUrl, crHote and crTitre are each 0, so a raw value means nothing without its enum.
enum TypeColonneLiaison : std::uint8_t { crHote, crPortTcp, crCertificat };
// Each value is a kind of cell, stored in the column object, so what a column draws does not have
// to follow from its position in the list.
enum TypeColonneService : std::uint8_t { crTitre, crVersion, crEtat, crModeDeDemarrage };

// The three lists' columns: each draws its kind of cell of the frame's arrays.
class TInfoColonneReservation : public TKVInfoColonneClientGraphique
{
  // One class serves both reservation columns; FType tells them apart. The inherited constructors
  // set neither FType nor FFrame, so a column made directly through them would claim to be a
  // prefix column with a null frame.
  KV_CLASSE(TInfoColonneReservation, TKVInfoColonneClientGraphique)
  using TKVInfoColonneClientGraphique::TKVInfoColonneClientGraphique;
  // The way to obtain a usable column: being a member, it can reach the private FType and FFrame,
  // for which there is no public setter. It returns a reference, so the caller is not handed an
  // object to delete.
  static TInfoColonneReservation& CreateCol(TFrameConfigAdminWindows& AFrame, TKVSkinListe& AListe,
                                            TypeColonneReservation AType, std::int32_t ALargeur);
  // Works from the frame's arrays at paint time, so a change to an array becomes visible when the
  // list is next repainted.
  void DessinerCellule(std::int32_t ACol, std::int32_t ARow, const TRect& ARect, TListORBDrawState AState) override;
  void DessinerCelluleTitre(std::int32_t ACol, std::int32_t ARow, const TRect& ARect, TListORBDrawState AState) override;
  // AToucheValidation and AContinuer are passed by reference and carry the answer back to the
  // grid; the return type is void, so there is no other result.
  void AppliquerProcedureEdition(std::int32_t ACol, std::int32_t ARow, TypeToucheDeValidation& AToucheValidation,
                                 bool& AContinuer) override;

private:
  TypeColonneReservation FType = crPrefixeUrl;
  // A plain back pointer that does not keep the frame alive. The column must not be painted or
  // edited once the frame's own members have been destroyed.
  TFrameConfigAdminWindows* FFrame = nullptr;
};

// Same scheme as the reservation columns, for the bindings: FType selects host, port or
// certificate, and CreateCol is what ties the object to its frame.
class TInfoColonneLiaison : public TKVInfoColonneClientGraphique
{
  KV_CLASSE(TInfoColonneLiaison, TKVInfoColonneClientGraphique)
  using TKVInfoColonneClientGraphique::TKVInfoColonneClientGraphique;
  static TInfoColonneLiaison& CreateCol(TFrameConfigAdminWindows& AFrame, TKVSkinListe& AListe, TypeColonneLiaison AType,
                                        std::int32_t ALargeur);
  void DessinerCellule(std::int32_t ACol, std::int32_t ARow, const TRect& ARect, TListORBDrawState AState) override;
  void DessinerCelluleTitre(std::int32_t ACol, std::int32_t ARow, const TRect& ARect, TListORBDrawState AState) override;
  void AppliquerProcedureEdition(std::int32_t ACol, std::int32_t ARow, TypeToucheDeValidation& AToucheValidation,
                                 bool& AContinuer) override;

private:
  TypeColonneLiaison FType = crHote;
  TFrameConfigAdminWindows* FFrame = nullptr;
};

// The read-only member of the three: its cells show a service's state but cannot be edited, as
// changes to a service go through the frame's actions.
class TInfoColonneService : public TKVInfoColonneClientGraphique
{
  KV_CLASSE(TInfoColonneService, TKVInfoColonneClientGraphique)
  using TKVInfoColonneClientGraphique::TKVInfoColonneClientGraphique;
  static TInfoColonneService& CreateCol(TFrameConfigAdminWindows& AFrame, TKVSkinListe& AListe, TypeColonneService AType,
                                        std::int32_t ALargeur);
  void DessinerCellule(std::int32_t ACol, std::int32_t ARow, const TRect& ARect, TListORBDrawState AState) override;
  void DessinerCelluleTitre(std::int32_t ACol, std::int32_t ARow, const TRect& ARect, TListORBDrawState AState) override;
  void AppliquerProcedureEdition(std::int32_t, std::int32_t, TypeToucheDeValidation&, bool& AContinuer) override
  {
    // Refuses the edit whatever the cell or key, and leaves the validation key as received. Were
    // this true, the grid would be told to carry on with an edit that has nothing to write to.
    AContinuer = false;
  }

private:
  TypeColonneService FType = crTitre;
  TFrameConfigAdminWindows* FFrame = nullptr;
};

// The constructor can throw, and C++ does not then run this destructor: just the members and bases
// already built are released. Whatever is created before the throw therefore needs an owner by
// then, such as a Qt parent or a smart pointer.
class TFrameConfigAdminWindows : public TKVSkinFrame
{
  KV_CLASSE(TFrameConfigAdminWindows, TKVSkinFrame)
  // Raises "Aucun des deux protocoles IP V4 et IP V6 n'est activé sur ce poste" when the
  // host has neither.
  explicit TFrameConfigAdminWindows(QWidget* AParent, TKVSkinData* ASkinData = nullptr);
  // This class's members go first, then the QWidget base deletes the remaining child widgets.
  // During that second phase the vectors, strings and action list no longer exist, so nothing
  // triggered by a dying child may reach back into them.
  ~TFrameConfigAdminWindows() override;

  // Carries the request out (folder rights, the system's proxy settings, URL reservation,
  // service action); the first failure stops it and is shown once the window is up, as is
  // the first message. Pages of the kernel HTTP server, which this host has not, are
  // withdrawn with their message. True when a page is left.
  bool Initialiser(const TypeParamConfigAdminWindows& AParametres, IExecuteurRequetesHttp* ASessions,
                   IAttente* AAttente);
  // Carries a service action out; false when it failed.
  bool ExecuterActionServiceWindows(const TypeParamGestionServiceWindows& AParam, bool AModeSilencieux,
                                    bool ASansMessageReussite);
  // AEtat: 4 running, 1 stopped, 0 deleted. Refreshes the lists, tells a failure.
  bool ChangerEtatService(const TypeInfosServiceNT& AService, std::uint32_t AEtat);
  // False, silent, when the manager does not know the service.
  bool ChangerEtatServiceParIdentifiant(const std::string& AIdentifiant, std::uint32_t AEtat);
  // F5 and the changes of the screen.
  void ActualiserListes();
  // Elements, references and row numbers taken from Services() before a refresh should be taken
  // again after it, because refilling a vector invalidates them.
  void ActualiserListeServices();
  // Keeps the first message only; shown once the window's events run.
  void PosterMessage(const std::string& ATexte, bool AErreur);
  // False when the window should stay open (a binding check failed and the user said no).
  bool PeutFermer();

  // The state's colour in the services list (clNone: the font's own).
  static TColor CouleurEtatService(std::uint32_t AEtat);

  // The handlers.
  void SurChangementTypesLiaisons();
  // The host, IPv4 and IPv6 boxes are independent, so one click can concern several bindings on
  // the single port entered; this is why the texts exist in singular and plural.
  void BtnCreerLiaisonsClick();
  void BtnAssistantImportCertificatsClick();
  void ListeServicesSurSelection();
  void ActualiserActions();
  void ListeReservationsSurSuppression();
  void ListeLiaisonsSurSuppression();
  // The column passes its own type along with the row, since the two reservation columns share
  // this handler. It is public because the column classes are not friends of the frame.
  void EditerReservation(TypeColonneReservation AType, std::int32_t ALigne);
  // Takes just a row: the certificate belongs to the whole binding, whichever of its cells was
  // used.
  void AfficherCertificatLiaison(std::int32_t ALigne);

  // Read by the columns and the tests.
  const TypeParamConfigAdminWindows& Parametres() const { return FParam; }
  // False until the frame has established otherwise, so an early read errs towards refusing
  // changes.
  bool EstAdministrateur() const { return FEstAdministrateur; }
  // Returned by reference, like the other arrays, to spare a copy at every painted cell. Callers
  // that run across a refresh should copy what they need.
  const std::vector<TypeReservationUrl>& Reservations() const { return FReservations; }
  const std::vector<std::string>& DroitsReservations() const { return FDroitsReservations; }
  const std::vector<TypeLiaisonCertificat>& Liaisons() const { return FLiaisons; }
  const std::vector<TypeInfosServiceNT>& Services() const { return FServices; }
  // The titles of the visible pages, in order.
  std::vector<std::string> Pages() const;
  // Empty until a message is posted. As the first one wins, an information message followed by an
  // error leaves the information here, and MessageEnAttenteEstErreur stays false.
  const std::string& MessageEnAttente() const { return FMessageDiffere; }
  bool MessageEnAttenteEstErreur() const { return FMessageDiffereErreur; }
  const std::string& MessagePoste() const { return FMessagePoste; }
  // Starts at 0, so a 0 read before Initialiser has run is not yet an outcome.
  std::int32_t ResultatDroits() const { return FResultatDroits; }
  // Whether the request's service action failed (its reason was shown).
  bool ActionEchouee() const { return FActionEchouee; }
  std::string Titre() const;

  TKVPageControl* Onglets() const { return FOnglets; }
  // A non-null page does not mean a visible one, since withdrawn pages are hidden; Pages() tells
  // what the user can see.
  QWidget* OngletReservations() const { return FOngletReservations; }
  QWidget* OngletLiaisons() const { return FOngletLiaisons; }
  QWidget* OngletServices() const { return FOngletServices; }
  TKVLabel* LabelExplicationReservations() const { return FLabelExplicationReservations; }
  TKVSkinListe* ListeReservations() const { return FListeReservations; }
  TKVSkinListe* ListeLiaisons() const { return FListeLiaisons; }
  TKVSkinListe* ListeServices() const { return FListeServices; }
  TKVCheckBox* CbHote() const { return FcbHote; }
  TKVEdit* EdHote() const { return FedHote; }
  TKVCheckBox* CbDefautIpV4() const { return FcbDefautIpV4; }
  TKVCheckBox* CbDefautIpV6() const { return FcbDefautIpV6; }
  TKVNumericEdit* EdPortTcp() const { return FEdPortTcp; }
  TKVButton* BtnCreerLiaisons() const { return FBtnCreerLiaisons; }
  TKVButton* BtnAssistantImportCertificats() const { return FBtnAssistantImportCertificats; }
  TKVButton* BtnActualiser() const { return FKVbsSkinButtonRefresh; }
  TKVButton* BtnFermer() const { return FBtnFermer; }
  TKVEdit* EditExecutable() const { return FEditExecutable; }
  TKVLabel* LabelContenuDescription() const { return FLabelContenuDescription; }
  // The three action accessors dereference their pointer, which is null until the action is
  // created, so they must not be called earlier. The widget accessors return the pointer itself
  // and can be tested.
  TAction& ActionLancerService() const { return *FActionLancerService; }
  TAction& ActionArreterService() const { return *FActionArreterService; }
  TAction& ActionSupprimerService() const { return *FActionSupprimerService; }
  // The frame is const here but the object returned is not, because a unique_ptr does not pass
  // constness on. FAdminConfigHttp must already be filled.
  TAdminConfigHttp& AdminConfigHttp() const { return *FAdminConfigHttp; }

protected:
  // Events not handled here must go on to the base class; otherwise the widget loses its standard
  // Qt behaviour.
  bool event(QEvent* AEvenement) override;
  // Sees events just for objects on which the frame was installed as filter. Returning true
  // swallows the event before the object gets it; false lets it through.
  bool eventFilter(QObject* AObjet, QEvent* AEvenement) override;
  // Qt holds back the resize event of a hidden widget until it is shown, so sizes read before then
  // may not be final.
  void resizeEvent(QResizeEvent* AEvenement) override;

private:
  void KVSkinFrameCreate();
  void Executer_(IExecuteurRequetesHttp* ASessions);
  void ReserverUrl();
  void MontrerPages();
  void AjusterListes();
  // The services counted by an action: selected and in one of the states.
  std::vector<TypeInfosServiceNT> ServicesSelectionnes(std::initializer_list<std::uint32_t> AEtats) const;
  // AEtats filters the selection and ACible is the state to reach: {1} with 4 starts those
  // selected services that are stopped. The singular question takes the service's name, the plural
  // one takes no argument. Working on the copies returned by ServicesSelectionnes matters, because
  // each state change refreshes the lists and may rewrite FServices. The braces' array lives just
  // for the call, so AEtats must not be stored.
  void ExecuterActionServices(std::initializer_list<std::uint32_t> AEtats, std::uint32_t ACible,
                              const TResourceString& AQuestionUn, const TResourceString& AQuestionPlusieurs);
  void Informer(const std::string& ATexte);
  void Erreur(const std::string& ATexte);
  bool Question(const std::string& ATexte);
  std::int32_t LigneDonnee(TKVSkinListe* AListe, std::int32_t AIndice) const;

  // Held by value, so the request stays readable after the caller's own object is gone; before
  // Initialiser it is a default one.
  TypeParamConfigAdminWindows FParam;
  // This pointer and FAttente may be null and do not keep their objects alive.
  IExecuteurRequetesHttp* FSessions = nullptr;
  IAttente* FAttente = nullptr;
  bool FEstAdministrateur = false;
  std::unique_ptr<TAdminConfigHttp> FAdminConfigHttp;
  std::vector<TypeReservationUrl> FReservations;
  std::vector<std::string> FDroitsReservations;
  std::vector<TypeLiaisonCertificat> FLiaisons;
  // List rows end up as indexes into these vectors, so an index must be checked against the
  // current size after a refresh. With six services the last index is 5; once one is deleted the
  // last is 4, and a remembered 5 points past the end.
  std::vector<TypeInfosServiceNT> FServices;
  std::string FMessageDiffere, FMessagePoste;
  bool FMessageDiffereErreur = false;
  std::int32_t FResultatDroits = 0;
  // False covers both a successful service action and a request that had none.
  bool FActionEchouee = false;

  TKVPageControl* FOnglets = nullptr;
  QWidget* FOngletReservations = nullptr;
  QWidget* FOngletLiaisons = nullptr;
  QWidget* FOngletServices = nullptr;
  TKVLabel* FLabelExplicationReservations = nullptr;
  TKVSkinListe* FListeReservations = nullptr;
  TKVLabel* FLabelExplicationLiaisons = nullptr;
  TKVGroupBox* FGroupBoxCreation = nullptr;
  TKVLabel* FLabelPortTcp = nullptr;
  TKVLabel* FlbTypeLiaison = nullptr;
  TKVNumericEdit* FEdPortTcp = nullptr;
  // The text in FedHote matters for the host binding alone; the two default bindings are per
  // protocol and need no host name.
  TKVCheckBox* FcbHote = nullptr;
  TKVEdit* FedHote = nullptr;
  TKVCheckBox* FcbDefautIpV4 = nullptr;
  TKVCheckBox* FcbDefautIpV6 = nullptr;
  TKVButton* FBtnCreerLiaisons = nullptr;
  TKVGroupBox* FGroupBoxImport = nullptr;
  TKVLabel* FLabelImportCertificats = nullptr;
  TKVButton* FBtnAssistantImportCertificats = nullptr;
  TKVSkinListe* FListeLiaisons = nullptr;
  TKVLabel* FLabelTitreListeServices = nullptr;
  TKVButton* FKVbsSkinButtonRefresh = nullptr;
  TKVSkinListe* FListeServices = nullptr;
  TKVGroupBox* FKVSkinGroupBoxInfoService = nullptr;
  TKVLabel* FLabelDescription = nullptr;
  TKVLabel* FLabelContenuDescription = nullptr;
  TKVLabel* FLabelExecutable = nullptr;
  TKVEdit* FEditExecutable = nullptr;
  TKVButton* FBtnFermer = nullptr;
  // Destroyed before the members declared above it, and before any button or menu that is a Qt
  // child of the frame. The three pointers below do not by themselves own their actions.
  TActionList FActionListServices;
  TAction* FActionLancerService = nullptr;
  TAction* FActionArreterService = nullptr;
  TAction* FActionSupprimerService = nullptr;
};
