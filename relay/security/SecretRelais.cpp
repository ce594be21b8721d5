#include "relay/security/SecretRelais.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include <cstring>

#include "framework/core/EchecsEcriture.h"
#include "framework/core/ExceptionSysteme.h"
#include "framework/core/Format.h"
#include "framework/transport/Chiffrement.h"
#include "platform/core/Fichiers.h"
#include "platform/core/JournalSysteme.h"

namespace
{
constexpr std::size_t TAILLE_SECRET = 32;

void Signaler(const std::string& ATexte) { EcrireJournalSysteme(program_invocation_short_name, LOG_WARNING, ATexte); }

// The file's 32 bytes when it is the relay's own and nobody else's to read.
bool Lire(const std::string& AFichier, TBytes& AOctets, std::string& ARaison)
{
  const int fd = ::open(AFichier.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0)
  {
    if (errno != ENOENT) ARaison = MessageErreurSysteme(errno);
    return false;
  }
  struct stat st{};
  bool lu = false;
  if (::fstat(fd, &st) != 0)
    ARaison = MessageErreurSysteme(errno);
  else if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & 077) != 0)
    ARaison = "fichier d'un autre compte ou lisible par d'autres";
  else if (st.st_size != static_cast<off_t>(TAILLE_SECRET))
    ARaison = "taille incorrecte";
  else
  {
    AOctets.resize(TAILLE_SECRET);
    lu = ::read(fd, AOctets.data(), TAILLE_SECRET) == static_cast<ssize_t>(TAILLE_SECRET);
    if (!lu) ARaison = "lecture incomplète";
  }
  ::close(fd);
  return lu;
}
}  // namespace

TSecretRelais::TSecretRelais() : FOctets(TableauAleatoire(TAILLE_SECRET)) {}

TSecretRelais TSecretRelais::Charger(const std::string& AFichier)
{
  TSecretRelais r;
  std::string raison;
  TBytes lus;
  if (Lire(AFichier, lus, raison))
  {
    r.FOctets = std::move(lus);
    return r;
  }
  // A secret others may have read is a secret no longer: a new one replaces it.
  if (!raison.empty()) Signaler(Format("Secret du relais %s remplacé (%s)", {AFichier, raison}));
  if (!Fichiers::EcrireAtomiquePrive(AFichier, std::string_view(reinterpret_cast<const char*>(r.FOctets.data()), r.FOctets.size())))
  {
    // Said where the operator looks: the salts the consoles see change at the next start.
    const std::string cause = MessageErreurSysteme(errno);
    SignalerLigneEchecEcriture(AFichier + '\n' + cause,
                               Format("Secret du relais %s non enregistré (%s) : il changera au prochain démarrage", {AFichier, cause}));
  }
  return r;
}

TypeEmpreinteSha256 TSecretRelais::Deriver(std::string_view AUsage, std::span<const std::uint8_t> AOctets) const
{
  TBytes message(AUsage.begin(), AUsage.end());
  // The use's name and the data cannot run into each other.
  message.push_back(0);
  message.insert(message.end(), AOctets.begin(), AOctets.end());
  return HmacSha256(FOctets, message);
}
