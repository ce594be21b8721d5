// Refusals of putting a server in or out of service. They cross to the administration
// console as serialisable exceptions (title and recoverable flag on the wire); the side
// that gets one calls GererErreur, which shows it and may relax one check of the context
// (the base's location on activation, the connected clients on deactivation) so that the
// operation is tried again.
#pragma once

#include <cstdint>
#include <string>

#include "framework/application/GenreApplication.h"
#include "framework/core/Resultat.h"
#include "framework/errors/DecompteSessions.h"
#include "framework/transport/I_KvClientServeur.h"

// The activation context's flag that asks for the base's location to be checked.
inline constexpr std::uint32_t CA_VerifierEmplacementBase = 0x1;

KV_RESOURCESTRING(ErreursActivationDesactivationUlv_RS_UtilisateurConnecte, "Un utilisateur est connecté.")
KV_RESOURCESTRING(ErreursActivationDesactivationUlv_RS_UtilisateursConnectes_D, "%d utilisateurs sont connectés.")
KV_RESOURCESTRING(ErreursActivationDesactivationUlv_RS_ServeurWebConnecte_S, "La base est publiée sur Internet avec %s.")
KV_RESOURCESTRING(ErreursActivationDesactivationUlv_RS_ServeursWebConnectes_DS, "%0:d %1:s sont connectés.")
KV_RESOURCESTRING(ErreursActivationDesactivationUlv_RS_ZororoConnecte_S, "Un %s est connecté.")
KV_RESOURCESTRING(ErreursActivationDesactivationUlv_RS_ZororoConnectes_DS, "%0:d %1:s sont connectés.")
KV_RESOURCESTRING(ErreursActivationDesactivationUlv_RS_ConfirmerDesactivationZororo, "Confirmez-vous l'arrêt du relais ?")
KV_RESOURCESTRING(ErreursActivationDesactivationUlv_RS_ConfirmerDesactivationServeur,
                  "Confirmez-vous l'arrêt du serveur ?")

// A class that adds a constructor of its own (title, message) over its parent's.
#define KV_EXCEPTION_ACTIVATION(C, P)                       \
  KV_CLASSE(C, P)                                           \
  [[noreturn]] void Lever() const override { throw *this; } \
  ::Exception* Cloner() const override { return new C(*this); }

class EErreurActivationDesactivationServeur : public EExceptionSerialisable
{
  KV_EXCEPTION_ACTIVATION(EErreurActivationDesactivationServeur, EExceptionSerialisable)
  // The form the meta-information rebuilds before reading.
  explicit EErreurActivationDesactivationServeur(std::string AMessage) : EExceptionSerialisable(std::move(AMessage)) {}
  EErreurActivationDesactivationServeur(std::string ATitre, std::string AMessage, bool ARecuperable)
      : EExceptionSerialisable(std::move(AMessage)), FTitre(std::move(ATitre)), FRecuperable(ARecuperable)
  {
  }

  const std::string& GetTitre() const { return FTitre; }
  bool Recuperable() const { return FRecuperable; }
  // Shows the message: a timed message when the program runs as a service, else an error message.
  void AfficherMessageDErreur() const;

  void Serialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override;
  void Deserialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override;

protected:
  std::string FTitre;
  bool FRecuperable = false;
};

class EErreurActivationServeur : public EErreurActivationDesactivationServeur
{
  KV_EXCEPTION(EErreurActivationServeur, EErreurActivationDesactivationServeur)
  // True when AContexte was relaxed and the activation may be tried again; AIDAffichage
  // names the settings screen that the console should show.
  virtual bool GererErreur(TypeContexteActivation& AContexte, std::string& AIDAffichage);
};

class EErreurDesactivationServeur : public EErreurActivationDesactivationServeur
{
  KV_EXCEPTION(EErreurDesactivationServeur, EErreurActivationDesactivationServeur)
  // True when AContexte was relaxed and the deactivation may be tried again.
  virtual bool GererErreur(TypeContexteDesactivation& AContexte);
};

#define KV_BRANCHE_ACTIVATION(C, P, RECUPERABLE)                                  \
  class C : public P                                                               \
  {                                                                                \
    KV_EXCEPTION_ACTIVATION(C, P)                                                  \
    explicit C(std::string AMessage) : P(std::move(AMessage)) { FRecuperable = RECUPERABLE; } \
    C(std::string ATitre, std::string AMessage) : P(std::move(ATitre), std::move(AMessage), RECUPERABLE) {} \
  };

KV_BRANCHE_ACTIVATION(EErreurRecuperableActivationServeur, EErreurActivationServeur, true)
KV_BRANCHE_ACTIVATION(EErreurNonRecuperableActivationServeur, EErreurActivationServeur, false)
KV_BRANCHE_ACTIVATION(EErreurRecuperableDesactivationServeur, EErreurDesactivationServeur, true)
KV_BRANCHE_ACTIVATION(EErreurNonRecuperableDesactivationServeur, EErreurDesactivationServeur, false)

class EErreurMiseEnServiceEmplacementBaseInaproprie : public EErreurRecuperableActivationServeur
{
  KV_EXCEPTION_ACTIVATION(EErreurMiseEnServiceEmplacementBaseInaproprie, EErreurRecuperableActivationServeur)
  explicit EErreurMiseEnServiceEmplacementBaseInaproprie(std::string AMessage)
      : EErreurRecuperableActivationServeur(std::move(AMessage))
  {
  }
  EErreurMiseEnServiceEmplacementBaseInaproprie(std::string ATitre, std::string AMessage, std::string ANomBase,
                                                bool ADisqueReseau)
      : EErreurRecuperableActivationServeur(std::move(ATitre), std::move(AMessage)), FNomBase(std::move(ANomBase)),
        FDisqueReseau(ADisqueReseau)
  {
  }
  const std::string& NomBase() const { return FNomBase; }
  bool DisqueReseau() const { return FDisqueReseau; }
  bool GererErreur(TypeContexteActivation& AContexte, std::string& AIDAffichage) override;
  void Serialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override;
  void Deserialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override;

private:
  std::string FNomBase;
  bool FDisqueReseau = false;
};

class EErreurMiseEnServiceServeurDeconnecteDuControleur : public EErreurNonRecuperableActivationServeur
{
  KV_EXCEPTION(EErreurMiseEnServiceServeurDeconnecteDuControleur, EErreurNonRecuperableActivationServeur)
};

// The letters "Paramertes" are the class's name on the wire.
class EErreurMiseEnServiceMauvaisParamertesSauvegardeArchivage : public EErreurNonRecuperableActivationServeur
{
  KV_EXCEPTION(EErreurMiseEnServiceMauvaisParamertesSauvegardeArchivage, EErreurNonRecuperableActivationServeur)
  bool GererErreur(TypeContexteActivation& AContexte, std::string& AIDAffichage) override;
};

class EErreurMiseEnServiceEmplacementSauvegardeEnLectureSeule : public EErreurMiseEnServiceMauvaisParamertesSauvegardeArchivage
{
  KV_EXCEPTION(EErreurMiseEnServiceEmplacementSauvegardeEnLectureSeule, EErreurMiseEnServiceMauvaisParamertesSauvegardeArchivage)
};

class EErreurMiseEnServiceEmplacementArchivageEnLectureSeule : public EErreurMiseEnServiceMauvaisParamertesSauvegardeArchivage
{
  KV_EXCEPTION(EErreurMiseEnServiceEmplacementArchivageEnLectureSeule, EErreurMiseEnServiceMauvaisParamertesSauvegardeArchivage)
};

#define KV_FEUILLE_ACTIVATION(C) \
  class C : public EErreurNonRecuperableActivationServeur \
  {                                                     \
    KV_EXCEPTION(C, EErreurNonRecuperableActivationServeur) \
  };

KV_FEUILLE_ACTIVATION(EErreurMiseEnServiceBaseNonChargee)
KV_FEUILLE_ACTIVATION(EErreurMiseEnServiceFichierInaccessible)
KV_FEUILLE_ACTIVATION(EErreurMiseEnServiceBaseNonSauvee)
KV_FEUILLE_ACTIVATION(EErreurMiseEnServiceFichiersBaseInvalides)
KV_FEUILLE_ACTIVATION(EErreurMiseEnServiceFormatFichierInconnu)
KV_FEUILLE_ACTIVATION(EErreurMiseEnServiceArchiveOuverte)
KV_FEUILLE_ACTIVATION(EErreurMiseEnServiceMdPAdminNonValide)
KV_FEUILLE_ACTIVATION(EErreurMiseEnServiceServiceNTPresent)
KV_FEUILLE_ACTIVATION(EErreurMiseEnServiceServeurDonneesSansNomPublie)
KV_FEUILLE_ACTIVATION(EErreurMiseEnServiceParametresSecuriteIncorrects)

class EErreurMiseEnServiceParametresDelegationsIncorrects : public EErreurNonRecuperableActivationServeur
{
  KV_EXCEPTION(EErreurMiseEnServiceParametresDelegationsIncorrects, EErreurNonRecuperableActivationServeur)
  bool GererErreur(TypeContexteActivation& AContexte, std::string& AIDAffichage) override;
};

// Clients are connected: the one who confirms stops without the clients' check.
class EErreurArretMiseEnServiceClientsConnectes : public EErreurRecuperableDesactivationServeur
{
  KV_EXCEPTION_ACTIVATION(EErreurArretMiseEnServiceClientsConnectes, EErreurRecuperableDesactivationServeur)
  explicit EErreurArretMiseEnServiceClientsConnectes(std::string AMessage)
      : EErreurRecuperableDesactivationServeur(std::move(AMessage))
  {
  }
  EErreurArretMiseEnServiceClientsConnectes(std::string ANomServeurDonnees, const TypeDecompteSessions& ANbClients);

  const std::string& NomServeurDonnees() const { return FNomServeurDonnees; }
  const TypeDecompteSessions& DecompteSessions() const { return FDecompteSessions; }
  bool GererErreur(TypeContexteDesactivation& AContexte) override;
  // The title and the message this error is created with; empty here.
  virtual std::string Titre() const { return {}; }
  virtual std::string Texte() const { return {}; }
  void Serialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override;
  void Deserialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override;

protected:
  // Title and message from Titre and Texte: the most derived constructor calls it.
  void Composer();

  std::string FNomServeurDonnees;
  TypeDecompteSessions FDecompteSessions;
};

class EErreurArretMiseEnServiceClientsConnectesUlv : public EErreurArretMiseEnServiceClientsConnectes
{
  KV_EXCEPTION_ACTIVATION(EErreurArretMiseEnServiceClientsConnectesUlv, EErreurArretMiseEnServiceClientsConnectes)
  explicit EErreurArretMiseEnServiceClientsConnectesUlv(std::string AMessage)
      : EErreurArretMiseEnServiceClientsConnectes(std::move(AMessage))
  {
  }
  EErreurArretMiseEnServiceClientsConnectesUlv(const TypeDecompteSessions& ANbSessions,
                                               TypeGenreApplicationKovalin AGenreApplication);

  TypeGenreApplicationKovalin GenreApplication() const { return FGenreApplication; }
  std::string Titre() const override { return {}; }
  std::string Texte() const override;

private:
  TypeGenreApplicationKovalin FGenreApplication = GAI_Zororo;
};

class EErreurArretMiseEnServiceClientEnModeExclusif : public EErreurNonRecuperableDesactivationServeur
{
  KV_EXCEPTION(EErreurArretMiseEnServiceClientEnModeExclusif, EErreurNonRecuperableDesactivationServeur)
};
