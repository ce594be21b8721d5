/*
 * Queues the messages a server pushes and shows them as timed boxes. A notification reaches
 * SurAjoutMessage, which stamps and stores the message, then asks for a deferred refresh of the
 * entity. That refresh reaches the displayer's Actualiser, which finds the queue through the
 * entity's registry and empties it one message at a time. The queue drops what is too old both on
 * arrival and on extraction, so a message that waits too long is never shown.
 */
#include "console/servers/GestionASMessagesServeur.h"

#include <chrono>
#include <cmath>

#include "console/servers/GestionServeurAdministreSignale.h"
#include "console/servers/UtilitaireServeursAdministres.h"
#include "framework/application/I_MessageSimple.h"
#include "framework/core/DictionnaireExtensions.h"
#include "framework/core/I_Attente.h"
#include "framework/database/OutilsBase.h"

KV_CLASSE_IMPL(TGestionASMessages)
KV_CLASSE_IMPL(TGestionASMessagesServeur)
KV_CLASSE_IMPL(TAfficheurMessagesServeurAS)

namespace
{
constexpr std::int64_t DELAI_FERMETURE_MESSAGE_MS = 10000;
constexpr std::uint8_t GENRE_INFORMATION = 3;
constexpr std::uint8_t OPTION_HTML = 1;

TDateTime MaintenantLocal()
{
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch());
  return MillisecondesUtcVersDateTime(ms.count(), false);
}

// Whole seconds from ADate to AMaintenant.
std::int64_t AgeEnSecondes(TDateTime ADate, TDateTime AMaintenant)
{
  // Rounded to the millisecond first: a day fraction is not exact.
  const double ms = std::round((AMaintenant.Valeur - ADate.Valeur) * 86400000.0);
  // Rounded down, so 20 999 ms counts as 20 seconds and 21 000 ms as 21. As Purger drops only ages
  // above 20, a message lives until just under 21 seconds.
  return static_cast<std::int64_t>(std::floor(ms / 1000.0));
}
}  // namespace

TGestionASMessages::TGestionASMessages(TEntiteAdministrable* AEntite, std::function<TDateTime()> AMaintenant)
    : TObjetInterfacable(false), FEntite(AEntite), FMaintenant(std::move(AMaintenant))
{
  // The same clock stamps the messages and measures their age, so a supplied one governs both.
  if (!FMaintenant) FMaintenant = MaintenantLocal;
  FEntite->EnregistrerObjet(TGestionASMessages::ClasseStatique(), this, false, false, true);
}

void TGestionASMessages::Purger()
{
  const TDateTime maintenant = FMaintenant();
  // Messages are appended as they arrive, the oldest in front, so the scan stops at the first one
  // young enough. With ages 35, 22, 20 and 3, premier ends at 2: the first two go and two remain.
  std::size_t premier = 0;
  while (premier < FMessages.size() && AgeEnSecondes(FMessages[premier].Date, maintenant) > AGE_MAX_MESSAGE_SERVEUR_S) ++premier;
  if (premier == 0) return;
  FMessages.erase(FMessages.begin(), FMessages.begin() + static_cast<std::ptrdiff_t>(premier));
  TracerDebogueur("suppression de %d vieux messages (reste %d)",
                  {static_cast<std::int64_t>(premier), static_cast<std::int64_t>(FMessages.size())});
}

void TGestionASMessages::SurAjoutMessage(const std::string& AMessage, const std::string& ATitre, bool AFormatHTML)
{
  Purger();
  FMessages.push_back(TypeMessagesServeur{AMessage, ATitre, FMaintenant(), AFormatHTML});
  // The displayer is in the constant list: a refresh of that list alone is enough.
  if (IGestionTraitementDiffere* traitements = FEntite->TraitementsDifferes())
    traitements->AjouterTraitement(NouveauRef<TTraitementDiffereForcerActualisation>(FEntite, false, 0, 0).get(), false);
}

bool TGestionASMessages::ExtraireMessage(TypeMessagesServeur& AMessage)
{
  // Purged here as well, because messages go on ageing while the displayer is held back or another
  // box is open.
  Purger();
  if (FMessages.empty()) return false;
  // Reached only when a message is left; on a false return AMessage is unchanged.
  AMessage = std::move(FMessages.front());
  FMessages.erase(FMessages.begin());
  return true;
}

// ---------------------------------------------------------------------------

TGestionASMessagesServeur::TGestionASMessagesServeur(TGestionServeurAdministreSignale* AGestion,
                                                     std::function<TDateTime()> AMaintenant)
    : TGestionASMessages(AGestion, std::move(AMaintenant)), FGestion(AGestion)
{
  FGestion->Notifications().InvocateurDe<INotificationMessagesServeur>().Abonner(static_cast<INotificationMessagesServeur*>(this),
                                                                                  false);
}

TGestionASMessagesServeur::~TGestionASMessagesServeur()
{
  // Must be given the same interface pointer as the subscription. Without this the server's
  // notifications would still be sent to a destroyed object. FGestion must therefore still exist
  // here.
  FGestion->Notifications().InvocateurDe<INotificationMessagesServeur>().Desabonner(static_cast<INotificationMessagesServeur*>(this));
}

// ---------------------------------------------------------------------------

TAfficheurMessagesServeurAS::TAfficheurMessagesServeurAS(TEntiteAdministrable* AEntite) : TObjetInterfacable(false), FEntite(AEntite)
{
  FEntite->EnregistrerObjet(TAfficheurMessagesServeurAS::ClasseStatique(), this, true, false, true);
}

void TAfficheurMessagesServeurAS::Actualiser()
{
  if (!FEntite->ControleCollection()) return;
  TRef<IAttente> attente;
  // Leaving here, as in the test above, takes nothing from the queue: messages wait for a later
  // refresh and keep ageing.
  if (TSingletonDictionnaireExtensions::TryGetExtension(attente) && attente->EstEnAttente()) return;
  // A refresh can come in while a box is open; it leaves the queue to the loop already running,
  // which keeps to one box at a time.
  if (FEnCours) return;
  auto* messages = FEntite->GetObjet<TGestionASMessages>();
  if (!messages) return;
  FEnCours = true;
  try
  {
    TypeMessagesServeur m;
    // The queue is asked again after each box, so messages received meanwhile are shown by this
    // same loop. If four arrive together and each box stays its full ten seconds, the first three
    // appear at about 0, 10 and 20 seconds; the fourth, aged 30, is purged.
    while (messages->ExtraireMessage(m))
    {
      // The message has already left the queue: while the window is minimised it is discarded, not
      // kept for later.
      if (ApplicationMinimisee()) continue;
      AfficherMessageSimpleTemporise(m.Message, m.Titre, DELAI_FERMETURE_MESSAGE_MS, GENRE_INFORMATION, BMS_Ok, true, false,
                                     m.FormatHTML ? OPTION_HTML : 0);
    }
  }
  catch (...)
  {
    // Without this reset, one exception would make every later refresh return at the FEnCours
    // test, and no more messages would be shown.
    FEnCours = false;
    throw;
  }
  FEnCours = false;
}
