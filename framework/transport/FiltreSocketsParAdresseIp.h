// The filter a listening endpoint asks about each accepted peer: only peers inside
// one of the allowed blocks get in; an empty list refuses everyone.
#pragma once

#include <sys/socket.h>

#include <mutex>
#include <vector>

#include "framework/core/ObjetInterfacable.h"
#include "framework/transport/Type_AdresseIP.h"

class IFiltreSockets : public virtual IInterface
{
public:
  KV_INTERFACE("{42935C79-BEF8-478A-91FA-6732E38F1C01}")
  virtual bool AccepterSocket(int ASocket, const sockaddr_storage& AAdresseDistante) = 0;
};

class IFiltreSocketsParAdresseIp : public virtual IFiltreSockets
{
public:
  KV_INTERFACE("{6D1B0F2E-3C54-4B8A-9E17-2F6A0C4D8B31}")
  virtual void DefinirAdressesAutorisees(const std::vector<TypeAdresseIP>& AAdresses) = 0;
};

struct TypeBlocAdresseAutorise
{
  sockaddr_storage Adresse;  // the block's first address (host bits cleared)
  std::int32_t NombreBits;
};

// Shared between the listening thread and the main thread: atomically counted, the
// list guarded by a lock.
class TFiltreSocketsParAdresseIp : public TInterfacedObject, public virtual IFiltreSocketsParAdresseIp
{
  KV_CLASSE(TFiltreSocketsParAdresseIp, TInterfacedObject)
  KV_INTERFACES(IFiltreSockets, IFiltreSocketsParAdresseIp)
  explicit TFiltreSocketsParAdresseIp(int AFamilleSockets);

  // Raises, keeping the old list, on an address of another family or a block wider
  // than the family allows.
  void DefinirAdressesAutorisees(const std::vector<TypeAdresseIP>& AAdresses) override;
  bool AccepterSocket(int ASocket, const sockaddr_storage& AAdresseDistante) override;

private:
  int FFamilleSockets;
  std::mutex FSectionCritique;
  std::vector<TypeBlocAdresseAutorise> FBlocsAdressesAutorisees;  // guarded by FSectionCritique
};
