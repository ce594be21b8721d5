// Short messages a server pushes to the console that administers it: queued per server,
// shown one box at a time while that server's screens are displayed, the console is not
// in a blocking wait and the window is not minimised. Messages older than 20 seconds are
// purged on every reception and extraction. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "console/shell/interfaces/I_Actualisable.h"
#include "framework/core/Dates.h"
#include "framework/core/ObjetInterfacable.h"
#include "framework/peers/GestionnaireInvocateursMultiplesCS.h"

class TEntiteAdministrable;
class TGestionServeurAdministreSignale;

struct TypeMessagesServeur
{
  std::string Message;
  std::string Titre;
  TDateTime Date = 0;  // reception, local time
  bool FormatHTML = false;
};

// Age past which a queued message is dropped, seconds.
inline constexpr std::int64_t AGE_MAX_MESSAGE_SERVEUR_S = 20;

class TGestionASMessages : public TObjetInterfacable, public virtual INotificationMessagesServeur
{
  KV_CLASSE(TGestionASMessages, TObjetInterfacable)
  KV_INTERFACES(INotificationMessagesServeur)
  // Registers itself in the entity's registry, owned by it. AMaintenant: the local time
  // (tests give theirs).
  explicit TGestionASMessages(TEntiteAdministrable* AEntite, std::function<TDateTime()> AMaintenant = {});

  void SurAjoutMessage(const std::string& AMessage, const std::string& ATitre, bool AFormatHTML) override;
  // The oldest message still young enough; false when none.
  bool ExtraireMessage(TypeMessagesServeur& AMessage);
  std::size_t Nombre() const { return FMessages.size(); }

protected:
  TEntiteAdministrable* Entite() const { return FEntite; }

private:
  void Purger();
  TEntiteAdministrable* FEntite;
  std::vector<TypeMessagesServeur> FMessages;
  std::function<TDateTime()> FMaintenant;
};

// The queue subscribed to the server's notifications through the peer.
class TGestionASMessagesServeur : public TGestionASMessages
{
  KV_CLASSE(TGestionASMessagesServeur, TGestionASMessages)
  explicit TGestionASMessagesServeur(TGestionServeurAdministreSignale* AGestion, std::function<TDateTime()> AMaintenant = {});
  ~TGestionASMessagesServeur() override;

private:
  TGestionServeurAdministreSignale* FGestion;
};

// Shows the queued messages from the entity's refresh service.
class TAfficheurMessagesServeurAS : public TObjetInterfacable, public virtual IActualisable
{
  KV_CLASSE(TAfficheurMessagesServeurAS, TObjetInterfacable)
  KV_INTERFACES(IActualisable)
  // Registers itself in the entity's registry (owned) and in its constant refresh list.
  explicit TAfficheurMessagesServeurAS(TEntiteAdministrable* AEntite);
  void Actualiser() override;

private:
  TEntiteAdministrable* FEntite;
  bool FEnCours = false;
};
