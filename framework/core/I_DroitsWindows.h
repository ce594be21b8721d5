// Security attributes of the local objects we create (sockets, lock files, shared
// files), built from an SDDL text. On this system they become a file mode and an
// owner: "D:NO_ACCESS_CONTROL" opens the object to everyone; every other descriptor
// the programs use restricts it to the owner and the administration group.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>

#include "framework/core/Exceptions.h"
#include "framework/core/ObjetInterfacable.h"

KV_RESOURCESTRING(I_DroitsWindows_RS_SddlInvalide_DS,
                  "Le descripteur de sécurité n'a pas pu être créé [0x%0:.8x] : %1:s")

struct TAttributsSecurite
{
  mode_t ModeFichier;   // for files and sockets
  mode_t ModeDossier;   // for folders
  uid_t Proprietaire;
  gid_t Groupe;
  bool Heritable;       // kept across exec (no close-on-exec)
  bool AccesOuvert;     // the descriptor had no access list
};

class IDroitsWindows : public virtual IInterface
{
public:
  KV_INTERFACE("{9BAC2093-84CC-42D6-861C-0E9B8FE9867B}")
  virtual const TAttributsSecurite* GetAttributsSecurite() = 0;
  virtual const std::string& GetDescripteurSecurite() = 0;  // the SDDL text
  virtual std::uint32_t GetTailleDescripteur() = 0;
  // Gives a file or folder these modes and group; false (errno set) on failure.
  virtual bool Appliquer(const std::string& AChemin) = 0;
};

// Raises EOSError (I_DroitsWindows_RS_SddlInvalide_DS) for a text that is not an SDDL descriptor.
TRef<IDroitsWindows> CreerDroitsWindows(const std::string& ASddl, bool AHeritable);
