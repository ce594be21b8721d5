// The console's update mode (switch "maj"), without a window: it connects to every remote
// server of its persisted list, learns the version of each compatible relay from its
// identity document, and when the best one is newer than the console, has the update
// service bring the console to it. Every step goes to "MisesAJour.traces". Main thread only:
// the connections' notifications are carried to the main loop before they touch anything.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "console/shell/I_ListeServeursAdministresADistance.h"
#include "framework/application/ApplicationKovalinBoucle.h"
#include "framework/application/GenreApplication.h"
#include "framework/application/Version.h"
#include "framework/errors/TraitementDiffere.h"
#include "framework/peers/I_Interlocuteur.h"

class IAttente;
class IDOMDocument;
class IInformationApplication;
class TApplicationAdminServeurPourMaJ;
class TConnecteurServiceCommunication;
class TGestionConnexionServeurAdministre;
class TInterlocuteurServiceCommunication;
class TTraceSimple;

inline constexpr const char* NOM_TRACE_MAJ_CONSOLE = "TracesMaJ";

// The connection's subscriber to its peer: carries the remote endpoint's arrival and the
// errors to the main loop, where its connection (if still there) hears of them.
class TAbonneInterlocuteurClientPourMaJ : public TAbonneInterlocuteurBase
{
  KV_CLASSE(TAbonneInterlocuteurClientPourMaJ, TAbonneInterlocuteurBase)
  explicit TAbonneInterlocuteurClientPourMaJ(TGestionConnexionServeurAdministre* AConnexion) : FConnexion(AConnexion) {}
  // The connection is going: later notifications fall on nothing.
  void Detacher() { FConnexion = nullptr; }

  void SurConnexion(IInterlocuteur* AInterlocuteur) override;
  void SurErreur(IInterlocuteur* AInterlocuteur, const std::string& AMessage) override;

private:
  TGestionConnexionServeurAdministre* FConnexion;
};

// One attempt to learn one remote server's version.
class TGestionConnexionServeurAdministre : public TObject
{
  KV_CLASSE(TGestionConnexionServeurAdministre, TObject)
  TGestionConnexionServeurAdministre(const TypeServeurAdministreADistance& AServeur, TypeGenreApplicationKovalin AApplicationCompatible,
                                     TApplicationAdminServeurPourMaJ* AApplication, IGestionTraitementDiffere* ATraitements,
                                     IInformationApplication* AInformation, IAttente* AAttente, IDOMDocument* AInfoProtection);
  ~TGestionConnexionServeurAdministre() override;

  // False when the server's name does not resolve or its channel cannot be opened.
  bool Demarrer();
  // The connected server's information: its version when it suits the console, none otherwise.
  void NotifierConnexion(IInformationApplication* AInformationServeur);
  void NotifierErreur();

  const TypeServeurAdministreADistance& Serveur() const { return FServeurAdministreADistance; }

private:
  void SignalerVersion(const TypeVersion& AVersion);
  void Desabonner();

  TypeServeurAdministreADistance FServeurAdministreADistance;
  TApplicationAdminServeurPourMaJ* FApplicationAdminServeurPourMaJ;
  TRef<IGestionTraitementDiffere> FGestionTraitementDiffere;
  TRef<IInformationApplication> FInformationApplication;
  TRef<IAttente> FAttente;
  TRef<IDOMDocument> FInfoProtection;
  TRef<IInformationApplication> FInfoAppServeurCompatible;
  TRef<TConnecteurServiceCommunication> FConnecteur;
  TRef<TInterlocuteurServiceCommunication> FInterlocuteurLocal;
  TRef<TAbonneInterlocuteurClientPourMaJ> FAbonneInterlocuteur;
  // One report per connection: an error after the identity arrived is not a second one.
  bool FSignale = false;
};

// The report of one connection's result, run from the main loop.
class TTraitementDiffereSignalementVersion : public TTraitementDiffere
{
  KV_CLASSE(TTraitementDiffereSignalementVersion, TTraitementDiffere)
  TTraitementDiffereSignalementVersion(TApplicationAdminServeurPourMaJ* AApplication, TypeVersion AVersion,
                                       TGestionConnexionServeurAdministre* AConnexion)
      : FApplication(AApplication), FVersion(std::move(AVersion)), FConnexion(AConnexion)
  {
  }
  void Executer() override;

private:
  TApplicationAdminServeurPourMaJ* FApplication;
  TypeVersion FVersion;
  TGestionConnexionServeurAdministre* FConnexion;
};

class TApplicationAdminServeurPourMaJ : public TApplicationKovalinBoucle
{
  KV_CLASSE(TApplicationAdminServeurPourMaJ, TApplicationKovalinBoucle)
  TApplicationAdminServeurPourMaJ(IInformationApplication* AInformation, TypeGenreApplicationKovalin AApplicationCompatible);
  ~TApplicationAdminServeurPourMaJ() override;
  TypeGenreApplicationKovalin GenreServeur() const { return FApplicationCompatible; }

  // A connection's result: AVersion empty for none. The last one decides.
  void VersionRecue(TGestionConnexionServeurAdministre* AConnexion, const TypeVersion& AVersion);

  // Whether AVersion may replace ABest for a console at ACurrent: higher, and of the high
  // series only when the console is one itself.
  static bool VersionRetenue(const TypeVersion& ABest, const TypeVersion& AVersion, const TypeVersion& ACurrent);

protected:
  void Initialiser() override;
  void Demarrer() override;
  void Arreter() override;
  void Finaliser() override;

private:
  void Terminer();

  TypeGenreApplicationKovalin FApplicationCompatible;
  std::vector<std::unique_ptr<TGestionConnexionServeurAdministre>> FListeConnexionServeurAdministre;
  TypeVersion FMeilleureVersion;
  TypeVersion FVersionActuelle;
  bool FDecide = false;
  // Gone with the application: an update that ends later finds nothing to end.
  std::shared_ptr<void> FPresence = std::make_shared<char>();
  std::unique_ptr<TTraceSimple> FTrace;
};
