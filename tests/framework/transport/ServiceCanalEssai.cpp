/*
 * Starts channels on the reactor of the caller's loop and stores their callbacks in public fields
 * for tests to inspect. Progress depends on the test running that loop, which AttendreQue does
 * between checks of a condition. Arreter relies on it to see the end callback set Fini.
 */
#include "ServiceCanalEssai.h"

#include <chrono>

#include "framework/core/Exceptions.h"
#include "platform/core/BoucleAsio.h"
#include "tests/support/Attendre.h"

TServiceCanalEssai::TServiceCanalEssai(IBoucleEvenements& ABoucle) : FBoucle(ABoucle) {}

TServiceCanalEssai::~TServiceCanalEssai() = default;

void TServiceCanalEssai::Demarrer(IPointDAttacheCanauxCommunication* APointDAttache, bool AEncapsuler)
{
  TReacteurTcp* reacteur = ReacteurTcp(FBoucle);
  if (!reacteur) throw Exception("Boucle sans réacteur");
  // The end callback captures this, so the object must outlive the channels' run.
  FCanaux = std::make_shared<TCanauxSurReacteur>(*reacteur, APointDAttache, this, AEncapsuler, [this] { Fini = true; });
  FCanaux->Demarrer();
}

bool TServiceCanalEssai::Arreter()
{
  if (!FCanaux) return true;
  FCanaux->DemanderArret(true);
  // On a timeout FCanaux is kept, so the channels stay alive and Arreter can be called again.
  if (!AttendreQue(FBoucle, [this] { return Fini; })) return false;
  FCanaux->AnnulerParamDeService(this);
  FCanaux.reset();
  return true;
}

void TServiceCanalEssai::TraiterFinInitialisation() { Initialise = true; }

void TServiceCanalEssai::TraiterOuvertureCanal(TypeCanal ACanal, const std::string& ANomCanal)
{
  Ouverts.push_back(ACanal);
  Noms.push_back(ANomCanal);
}

void TServiceCanalEssai::TraiterFermetureCanal(TypeCanal ACanal) { Fermes.push_back(ACanal); }

void TServiceCanalEssai::TraiterReceptionDonnees(TypeCanal ACanal, std::vector<std::uint8_t>& ADonnees)
{
  // The echo must be requested before the move below, which takes the bytes out of ADonnees.
  if (Echo) FCanaux->DemanderEnvoiDonnees(ACanal, ADonnees, 0);
  Recus[ACanal].push_back(std::move(ADonnees));
  // A moved-from vector has unspecified content; clearing it hands the caller a buffer known to be
  // empty.
  ADonnees.clear();
}

void TServiceCanalEssai::TraiterEnvoiDonnees(TypeCanal, std::int32_t AIdEchange) { Envois.push_back(AIdEchange); }

void TServiceCanalEssai::TraiterDiffusionParametre(TypeCanal ACanal, IInterface*) { Diffusions.push_back(ACanal); }

void TServiceCanalEssai::TraiterTrace(const std::string&) {}

void TServiceCanalEssai::TraiterErreur(TypeCanal, const std::string& AErreur) { Erreurs.push_back(AErreur); }

bool AttendreQue(IBoucleEvenements& ABoucle, const std::function<bool()>& ACondition, std::int64_t ADelaiMs)
{
  return static_cast<bool>(essai::AttendreQue(ACondition, ADelaiMs, [&] { ABoucle.ExecuterUnPas(20); }));
}

std::vector<std::uint8_t> Octets(const std::string& ATexte) { return std::vector<std::uint8_t>(ATexte.begin(), ATexte.end()); }
