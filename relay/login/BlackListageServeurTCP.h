// The follower of the relay's TCP channels: one record per channel, and what happens on
// them (a connection opening, data arriving, a bad format, a client's login stages, its
// peer's identity, version and kind) turned into points of the blacklisting engine. It
// applies the security level, keeps the security settings, and writes the connection
// follow-up.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "framework/application/I_InformationApplication.h"
#include "framework/core/ObjetInterfacable.h"
#include "framework/peers/I_Interlocuteur.h"
#include "framework/transport/I_ControleurBlacklistage.h"
#include "framework/transport/Type_ResultatReponseLogin.h"
#include "relay/security/BlackListageClientServeur.h"

class IBoucleEvenements;
class IPersistanceParametresApplicatif;
class IServeur;
class TGestionLogBlackListage;
class TGestionnaireInvocateursMultiples;
class TLimitationDemandeDePresence;
class TStockageParametresSecurite;

class IAbonnementBlacklistage : public virtual IInterface
{
public:
  KV_INTERFACE("{D4142355-48DA-4014-AA79-9AC96F3460E6}")
  virtual void Desabonner() = 0;
};
using TypeAbonnementsBlacklistage = std::vector<TRef<IAbonnementBlacklistage>>;

class IBlackListageServeurTCP : public virtual IInterface
{
public:
  KV_INTERFACE("{ACFE90FB-B42A-4DD1-A3E3-26E49361A576}")
  virtual void AbonnerServeur(IServeur* AServeur) = 0;
  virtual void AbonnerInterlocuteur(IInterlocuteur* AInterlocuteur) = 0;
  virtual bool GetModePasDeBlackListage() = 0;
  virtual bool GetModeBlackListageMachine() = 0;
  virtual std::vector<TypeIPPosteConnecte> GetListePostesConnectes() = 0;
  virtual std::vector<double> GetDatesSaturation() = 0;
  virtual std::int32_t GetNiveauSecurite() = 0;
  virtual void GetParametres(std::int32_t& ANiveauSecurite, bool& AFiltrageDesApplications, bool& AGererParInterdiction,
                             TypeParametreInterdictionApplication& AInterdictionApplication,
                             TypeListeIPBlackListage& AListeIPBlackListage) = 0;
  virtual void SetModePasDeBlackListage(bool AValeur) = 0;
  virtual void SetModeBlackListageMachine(bool AValeur) = 0;
  virtual void SetNiveauSecurite(std::int32_t ANiveauSecurite) = 0;
  virtual void SetOptionsSecurite(bool AFiltrageDesApplications, bool AGererParInterdiction) = 0;
  virtual void SetInterdictionApplication(const TypeParametreInterdictionApplication& AInterdictionApplication) = 0;
  virtual void AjouterIP(const TypeAdresseIP& AIp, TypeParametreSecuriteClientServeur AGenre) = 0;
  virtual void SupprimerIP(const TypeAdresseIP& AIp, TypeParametreSecuriteClientServeur AGenre) = 0;
  virtual void SetListeIPBlackListage(const TypeListeIPBlackListage& AListeIPBlackListage) = 0;
  virtual void EffacerBlackList() = 0;
};

// What the follower knows of one channel.
struct TypeInfoCanal
{
  std::string NomCanal;
  std::string AdresseIp;
  std::string IdBlacklistage;
  bool PointsARecuperer = false;
  // AdresseIp read once, for the verdicts on its reads.
  TypeAdresseIP Adresse;
};

class TBlackListageServeurTCP : public TObjetInterfacable, public virtual IBlackListageServeurTCP
{
  KV_CLASSE(TBlackListageServeurTCP, TObjetInterfacable)
  KV_INTERFACES(IBlackListageServeurTCP)

  // Tests give the engine's clock, the follow-up's loop and its wall clock.
  struct TOptionsEssai
  {
    TBlackListageClientServeur::THorloge Horloge;
    IBoucleEvenements* Boucle = nullptr;
    std::function<std::time_t()> HorlogeDate;
  };

  // An error of the settings file met while reading them goes up.
  TBlackListageServeurTCP(IInformationApplication* AInformationApplication,
                          TGestionnaireInvocateursMultiples* AGestionnaireEvenementsLogin,
                          IPersistanceParametresApplicatif* APersistance, const TypeGenresApplicationKovalin& AServeursControles,
                          const TypeGenresApplicationKovalin& AClientsControles, const std::string& ARepertoireJournaux,
                          const std::string& ASousDossierLog);
  TBlackListageServeurTCP(IInformationApplication* AInformationApplication,
                          TGestionnaireInvocateursMultiples* AGestionnaireEvenementsLogin,
                          IPersistanceParametresApplicatif* APersistance, const TypeGenresApplicationKovalin& AServeursControles,
                          const TypeGenresApplicationKovalin& AClientsControles, const std::string& ARepertoireJournaux,
                          const std::string& ASousDossierLog, TOptionsEssai AEssai);
  ~TBlackListageServeurTCP() override;

  void AbonnerServeur(IServeur* AServeur) override;
  void AbonnerInterlocuteur(IInterlocuteur* AInterlocuteur) override;
  bool GetModePasDeBlackListage() override;
  bool GetModeBlackListageMachine() override;
  std::vector<TypeIPPosteConnecte> GetListePostesConnectes() override;
  std::vector<double> GetDatesSaturation() override;
  std::int32_t GetNiveauSecurite() override { return FNiveauSecurite; }
  void GetParametres(std::int32_t& ANiveauSecurite, bool& AFiltrageDesApplications, bool& AGererParInterdiction,
                     TypeParametreInterdictionApplication& AInterdictionApplication,
                     TypeListeIPBlackListage& AListeIPBlackListage) override;
  void SetModePasDeBlackListage(bool AValeur) override;
  void SetModeBlackListageMachine(bool AValeur) override;
  void SetNiveauSecurite(std::int32_t ANiveauSecurite) override;
  void SetOptionsSecurite(bool AFiltrageDesApplications, bool AGererParInterdiction) override;
  void SetInterdictionApplication(const TypeParametreInterdictionApplication& AInterdictionApplication) override;
  void AjouterIP(const TypeAdresseIP& AIp, TypeParametreSecuriteClientServeur AGenre) override;
  void SupprimerIP(const TypeAdresseIP& AIp, TypeParametreSecuriteClientServeur AGenre) override;
  void SetListeIPBlackListage(const TypeListeIPBlackListage& AListeIPBlackListage) override;
  void EffacerBlackList() override;

  // The TCP server's events.
  void SurOuvertureCanal(const std::string& AAdresseIp, bool& AAcceptee);
  void SurLectureDonnees(const std::string& ANomCanal, bool& AAcceptee, std::int64_t& ADureeRefusMs);
  // The same, by the mark the connection keeps of its channel (set here when it no longer holds).
  void SurLectureDonnees(std::string_view ANomCanal, TJetonCanalBlacklistage& AJeton, bool& AAcceptee,
                         std::int64_t& ADureeRefusMs);
  void SurMauvaisFormatEchangeDonnees(const std::string& ANomCanal, const std::string& ARaison);
  void SurDeconnexionServeur(const std::string& ANomCanal);
  // The login gateway's events.
  void SurReponseIdentification(const std::string& ANomCanal, const TGUID& AIdInterlocuteur, bool AConnexionDirecte,
                                const std::string& AStrIdentite, TypeResultatReponseLogin AResultat);
  void SurReponseAuthentification(const std::string& ANomCanal, const TGUID& AIdInterlocuteur, bool AConnexionDirecte,
                                  TypeResultatReponseLogin AResultat);
  void SurVerificationCodePIN(const std::string& ANomCanal, const TGUID& AIdInterlocuteur, bool AConnexionDirecte, bool ASucces);
  void SurVerificationCodeReinitPIN(const std::string& ANomCanal, const TGUID& AIdInterlocuteur, bool AConnexionDirecte,
                                    bool ASucces);
  // A remote image's peer identified itself by its document on that channel: its machine
  // identifier goes into the channel's record. False when the document, its machine or the channel is missing.
  bool IdentifierMachineCanal(IDOMDocument* ADocument, const std::string& ANomCanal);
  // Raises EExceptionDeconnexionClient (MDA_AdresseIpInterditeACeTypeDeClient) unless the
  // document's application may connect through that channel.
  void VerifierContraintesApplicatives(IDOMDocument* ADocument, const std::string& ANomCanal);

  TBlackListageClientServeur& Moteur() { return *FBlackListageClientServeur; }
  TGestionLogBlackListage& Log() { return *FLog; }
  TLimitationDemandeDePresence& Limitation() { return *FLimitation; }
  bool TrouverInfoCanal(const std::string& ANomCanal, TypeInfoCanal& AInfo) const;

private:
  void AppliquerNiveauSecurite();
  void Ecrire();
  bool TrouverOuCreerInfoCanal(const std::string& ANomCanal, bool APointsARecuperer, TypeInfoCanal*& AInfo);
  void CompterEtapeLogin(const std::string& ANomCanal, bool AConnexionDirecte, const std::string& AEtape, bool AEchec,
                         const std::string& ARaison);

  TRef<IInformationApplication> FInformationApplication;
  TGestionnaireInvocateursMultiples* FGestionnaireEvenementsLogin;
  std::unique_ptr<TBlackListageClientServeur> FBlackListageClientServeur;
  std::unique_ptr<TLimitationDemandeDePresence> FLimitation;
  std::int32_t FNiveauSecurite = 3;
  std::unique_ptr<TStockageParametresSecurite> FStockage;
  std::unique_ptr<TGestionLogBlackListage> FLog;
  TypeAbonnementsBlacklistage FAbonnements;
  // Found by name at every read: hashed, so the look-up does not grow with the connections.
  std::unordered_map<std::string, TypeInfoCanal> FCanaux;
  // Changes whenever a channel is forgotten: a connection's mark of its channel holds only
  // with the version it was made under (unique in the process, so another follower's
  // marks never hold here).
  std::uint64_t FVersionCanaux = 0;
  void ChangerVersionCanaux();
  std::vector<std::uint64_t> FAbonnementsLogin;
  // The accepted connection's address, read into the same value each time (no allocation).
  TypeAdresseIP FAdresseOuverture;
  bool FOuvertureEnCours = false;
};
