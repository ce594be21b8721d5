// Local channels between programs of the same machine, named like pipes
// ("\\.\pipe\Kovalin\…"). Each name is a Unix-domain socket under the runtime folder;
// a message-type pipe is a SOCK_SEQPACKET socket, a byte pipe a SOCK_STREAM one. The
// server's socket file is closed to all but its owner and the administration group,
// and each client's credentials are checked against them.
#pragma once

#include <atomic>

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>

#include "framework/core/ObjetInterfacable.h"
#include "framework/transport/I_SequenceurCommunication.h"
#include "framework/transport/SuiviAcceptation.h"

// Pipe-mode and open-mode bits that keep their meaning here.
inline constexpr std::uint32_t PIPE_TYPE_MESSAGE = 4;
inline constexpr std::uint32_t PIPE_READMODE_MESSAGE = 2;
inline constexpr std::uint32_t FILE_FLAG_FIRST_PIPE_INSTANCE = 0x00080000;

// The socket path of a pipe name; false when the name is not "\\.\pipe\" followed by
// components that are safe as file names (not empty, ".", "..", nor holding "/" or NUL)
// or when the path is too long for a socket address. The path lies in ADossierExecution,
// by default the process's runtime folder.
bool CheminTubeNomme(const std::string& ANom, std::string& AChemin, const std::string& ADossierExecution = {});
// The pipe name as the channel descriptions write it (every backslash doubled). A server's
// description also names the connected process as the kernel gives it (SO_PEERCRED):
// "uid" and "pid" after the four usual members.
struct TypePairTubeLocal
{
  std::uint32_t Uid = 0;
  std::int32_t Pid = 0;
};
std::string DescriptionTubeNomme(const char* ARole, const std::string& ANom, TypeCanal ACanal,
                                 std::optional<TypePairTubeLocal> APair = std::nullopt);

class TPointDAttacheServeurTubesNommes : public TInterfacedObject, public virtual IPointDAttacheCanauxCommunication
{
  KV_CLASSE(TPointDAttacheServeurTubesNommes, TInterfacedObject)
  KV_INTERFACES(IPointDAttacheCanauxCommunication)
  // ASddl is kept for the callers' sake: whatever it grants, the socket stays closed
  // to all but the owner, root and the administration group.
  TPointDAttacheServeurTubesNommes(const std::string& ANom, std::uint32_t AModeOuverture, std::uint32_t AModeDonnees,
                                   std::uint32_t ANbInstancesMax, std::uint32_t ATailleTamponSortie,
                                   std::uint32_t ATailleTamponEntree, std::uint32_t ATimeoutParDefaut, const std::string& ASddl);
  ~TPointDAttacheServeurTubesNommes() override;

  // The group whose members may connect besides the owner and root (default: the
  // administration group of the settings, when it exists).
  void DefinirGroupeAutorise(std::optional<gid_t> AGroupe) { FGroupeAutorise = AGroupe; }
  // Removes this listener's socket file while it still runs (any thread): the name is free
  // at once for whoever competes for it, though the connections served go on until closed.
  void LibererNom();
  // Told of failed accepts (the owner journals them) as TSignalementRefus says them: the
  // first at once, then at most one line a minute with the count. AHorloge: a test's clock.
  void DefinirSurEchecAcceptation(std::function<void(std::uint32_t ACode, const std::string& ATexte)> ASurEchec,
                                  THorlogeRefus AHorloge = {})
  {
    FSuiviAcceptation.SurEchec = std::move(ASurEchec);
    if (AHorloge) FSuiviAcceptation.DefinirHorloge(std::move(AHorloge));
  }

  // IPointDAttacheCanauxCommunication
  bool Verrouille() override { return FVerrouille; }
  void DefinirVerrouille(bool AValeur) override { FVerrouille = AValeur; }
  std::uint32_t Finaliser() override;
  bool ValiderOuvertureCanal(TypeCanal ACanal, std::string& ANomCanal) override;
  std::uint32_t FermerCanal(TypeCanal ACanal) override;
  bool EstEnModeMessage() override { return (FModeDonnees & PIPE_TYPE_MESSAGE) != 0; }
  std::uint32_t InitialiserSurReacteur(int& AEcoute) override;
  std::uint32_t OuvrirCanalSurReacteur(TypeCanal& ACanal, bool& AEnCours) override;
  std::string Emplacement() override;

private:
  std::uint32_t Ecouter();
  bool PairAutorise(int ASocket, TypePairTubeLocal& APair);

  bool FVerrouille = false;
  std::string FNom;
  std::uint32_t FModeOuverture;
  std::uint32_t FModeDonnees;
  std::uint32_t FNbInstancesMax;
  std::uint32_t FTailleTamponSortie;
  std::uint32_t FTailleTamponEntree;
  std::uint32_t FTimeoutParDefaut;
  std::string FSddl;
  std::optional<gid_t> FGroupeAutorise;
  std::string FChemin;
  std::atomic<ino_t> FInodeSocket{0};  // written on the loop's thread, read by LibererNom
  // The socket file's change time (ns) beside its inode: a file system reuses a freed inode
  // number at once, and another instance's new file must not pass for ours.
  std::atomic<std::int64_t> FChangeSocket{0};
  int FSocketServeur = -1;
  TSuiviAcceptation FSuiviAcceptation;
};

class TPointDAttacheClientTubeNomme : public TInterfacedObject, public virtual IPointDAttacheCanauxCommunication
{
  KV_CLASSE(TPointDAttacheClientTubeNomme, TInterfacedObject)
  KV_INTERFACES(IPointDAttacheCanauxCommunication)
  // AMode with PIPE_READMODE_MESSAGE: the server's pipe is of message type.
  // ADossierExecution: the runtime folder of the server (a system service's), when it is
  // not ours.
  TPointDAttacheClientTubeNomme(const std::string& ANom, std::uint32_t AAccesDesire, std::uint32_t AMode,
                                const std::string& ADossierExecution = {});

  // IPointDAttacheCanauxCommunication
  bool Verrouille() override { return FVerrouille; }
  void DefinirVerrouille(bool AValeur) override { FVerrouille = AValeur; }
  std::uint32_t Finaliser() override { return 0; }
  bool ValiderOuvertureCanal(TypeCanal ACanal, std::string& ANomCanal) override;
  std::uint32_t FermerCanal(TypeCanal ACanal) override;
  bool EstEnModeMessage() override { return (FMode & PIPE_READMODE_MESSAGE) != 0; }
  std::uint32_t InitialiserSurReacteur(int& AEcoute) override;
  std::uint32_t OuvrirCanalSurReacteur(TypeCanal& ACanal, bool& AEnCours) override;

private:
  std::uint32_t Connecter(TypeCanal& ACanal);

  bool FVerrouille = false;
  std::string FNom;
  std::uint32_t FAccesDesire;
  std::uint32_t FMode;
  std::string FDossierExecution;
  bool FCanalOuvert = false;
};
