/*
 * Reads a whole stream into one string and rewrites a file in one go. LireContenuTexte does the
 * reading for the three stream classes: it loads the bytes, has DetecterEncodage look for a
 * byte-order mark and decodes what follows it. The LireContenu overloads that do not report the
 * encoding go through LireEtLiberer. TFichierTexte maps the stream operations onto a POSIX
 * descriptor that it owns until its destructor.
 */
#include "framework/core/FichierTexte.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "framework/core/Encodage.h"
#include "framework/core/ExceptionSysteme.h"
#include "framework/core/Exceptions.h"

KV_CLASSE_IMPL(TFichierTexte)
KV_CLASSE_IMPL(TFluxMemoireTexte)
KV_CLASSE_IMPL(TRessourceTexte)

KV_RESOURCESTRING(FichierTexte_RS_OuvertureImpossible_SS, "Impossible d'ouvrir le fichier \"%s\". %s")
KV_RESOURCESTRING(FichierTexte_RS_CreationImpossible_SS, "Impossible de créer le fichier \"%s\". %s")

void LibererEncodage(const TEncoding*& AEncodage)
{
  // Every encoding this program hands out is one of the shared standard ones.
  AEncodage = nullptr;
}

std::int32_t DetecterEncodage(std::span<const std::uint8_t> ABuffer, const TEncoding*& AEncodage,
                              const TEncoding* AEncodageParDefaut)
{
  for (const TEncoding* e : {TEncoding::UTF8(), TEncoding::Unicode(), TEncoding::BigEndianUnicode()})
  {
    TBytes m = e->GetPreamble();
    // The size test comes before memcmp, so a buffer shorter than the mark is not read past its
    // end. The three-byte UTF-8 mark makes the result 3, and decoding then starts at the fourth
    // byte.
    if (!m.empty() && ABuffer.size() >= m.size() && std::memcmp(ABuffer.data(), m.data(), m.size()) == 0)
    {
      AEncodage = e;
      return static_cast<std::int32_t>(m.size());
    }
  }
  AEncodage = AEncodageParDefaut;
  return 0;
}

std::int64_t LireContenuTexte(TStream& AFlux, std::string& AContenu, const TEncoding* AEncodageParDefaut,
                              const TEncoding*& AEncodageEffectif)
{
  AFlux.SetPosition(0);
  std::int64_t taille = AFlux.GetSize();
  if (taille <= 0)
  {
    AContenu.clear();
    return 0;
  }
  TBytes octets(static_cast<std::size_t>(taille));
  // Raises EReadError if fewer bytes arrive than the size announced, for instance when the file
  // shrinks meanwhile; AContenu is still unchanged then.
  AFlux.ReadBuffer(octets.data(), taille);
  LibererEncodage(AEncodageEffectif);
  std::int32_t marque = DetecterEncodage(octets, AEncodageEffectif, AEncodageParDefaut);
  // With neither a mark nor a default the bytes are read as UTF-8, while AEncodageEffectif stays
  // null.
  const TEncoding* e = AEncodageEffectif ? AEncodageEffectif : TEncoding::UTF8();
  AContenu = e->GetString(std::span<const std::uint8_t>(octets).subspan(static_cast<std::size_t>(marque)));
  return taille;
}

namespace
{
template <class F>
std::int64_t LireEtLiberer(F&& ALire, const TEncoding* AEncodageParDefaut)
{
  // Has to start as null, because reading an empty stream leaves it untouched.
  const TEncoding* effectif = nullptr;
  std::int64_t r = ALire(effectif);
  if (effectif != AEncodageParDefaut) LibererEncodage(effectif);
  return r;
}
}  // namespace

// TFichierTexte

TFichierTexte::TFichierTexte(const std::string& AFichier, TypeOuverture AOuverture)
{
  // O_CLOEXEC keeps the descriptor from being inherited by a program started through exec.
  int drapeaux = O_CLOEXEC;
  switch (AOuverture)
  {
    case oLecture: drapeaux |= O_RDONLY; break;
    case oLectureEcriture: drapeaux |= O_RDWR; break;
    case oCreation: drapeaux |= O_RDWR | O_CREAT | O_TRUNC; break;
  }
  // The mode counts only when O_CREAT makes a new file, and the process umask still applies to it.
  FDescripteur = ::open(AFichier.c_str(), drapeaux, 0644);
  if (FDescripteur < 0)
  {
    // errno is turned into text first, before building the exception can change it.
    std::string cause = MessageErreurSysteme(errno);
    if (AOuverture == oCreation) throw EFCreateError(FichierTexte_RS_CreationImpossible_SS, {AFichier, cause});
    throw EFOpenError(FichierTexte_RS_OuvertureImpossible_SS, {AFichier, cause});
  }
}

TFichierTexte::~TFichierTexte()
{
  if (FDescripteur >= 0) ::close(FDescripteur);
}

std::int64_t TFichierTexte::Read(void* ABuffer, std::int64_t ACount)
{
  std::int64_t total = 0;
  auto* p = static_cast<char*>(ABuffer);
  while (total < ACount)
  {
    // read may deliver less than asked, so the loop goes on until the count is reached. An
    // interrupted call is retried; end of file or an error ends the loop with a short count, which
    // ReadBuffer turns into EReadError.
    ssize_t n = ::read(FDescripteur, p + total, static_cast<std::size_t>(ACount - total));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    total += n;
  }
  return total;
}

std::int64_t TFichierTexte::Write(const void* ABuffer, std::int64_t ACount)
{
  std::int64_t total = 0;
  const auto* p = static_cast<const char*>(ABuffer);
  while (total < ACount)
  {
    // Partial writes are continued from where they stopped. An error gives a short count, which
    // WriteBuffer turns into EWriteError.
    ssize_t n = ::write(FDescripteur, p + total, static_cast<std::size_t>(ACount - total));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    total += n;
  }
  return total;
}

std::int64_t TFichierTexte::Seek(std::int64_t AOffset, TSeekOrigin AOrigin)
{
  int origine = AOrigin == soBeginning ? SEEK_SET : (AOrigin == soCurrent ? SEEK_CUR : SEEK_END);
  off_t r = ::lseek(FDescripteur, static_cast<off_t>(AOffset), origine);
  if (r < 0) LeverErreurLecture();
  return r;
}

void TFichierTexte::SetSize(std::int64_t ASize)
{
  if (::ftruncate(FDescripteur, static_cast<off_t>(ASize)) != 0) LeverErreurEcriture();
  // ftruncate does not move the file offset. Without this, cutting a file to 40 bytes while at
  // position 100 would make the next write leave a gap of zeros from 40 to 100.
  if (Position() > ASize) SetPosition(ASize);
}

std::int64_t TFichierTexte::LireContenu(std::string& AContenu, const TEncoding* AEncodageParDefaut)
{
  return LireEtLiberer([&](const TEncoding*& e) { return LireContenu(AContenu, AEncodageParDefaut, e); },
                       AEncodageParDefaut);
}

std::int64_t TFichierTexte::EcrireContenu(std::string_view AContenu, const TEncoding* AEncodage)
{
  SetSize(0);
  SetPosition(0);
  if (AContenu.empty()) return 0;
  const TEncoding* e = AEncodage ? AEncodage : TEncoding::UTF8();
  TBytes octets = e->GetPreamble();
  TBytes texte = e->GetBytes(AContenu);
  // The result counts the mark as well: "abc" in UTF-8 gives 3 + 3 = 6 bytes.
  octets.insert(octets.end(), texte.begin(), texte.end());
  WriteBuffer(octets.data(), static_cast<std::int64_t>(octets.size()));
  return static_cast<std::int64_t>(octets.size());
}

std::int64_t TFluxMemoireTexte::LireContenu(std::string& AContenu, const TEncoding* AEncodageParDefaut)
{
  return LireEtLiberer([&](const TEncoding*& e) { return LireContenu(AContenu, AEncodageParDefaut, e); },
                       AEncodageParDefaut);
}

std::int64_t TRessourceTexte::LireContenu(std::string& AContenu, const TEncoding* AEncodageParDefaut)
{
  return LireEtLiberer([&](const TEncoding*& e) { return LireContenu(AContenu, AEncodageParDefaut, e); },
                       AEncodageParDefaut);
}
