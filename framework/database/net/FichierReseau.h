// The open base file seen as a binary formatter (UTF-8) over a file stream.
//
// Open modes (TypeModeOuvertureFichier) become open-file-description locks that
// enforce, between processes, the same access and deny rules as sharing modes: an
// open succeeds only when its access is allowed by every other open of the file and
// every other open's access is allowed by it. Opening with retry gives up after a
// bounded time with the last error.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "framework/core/BinaryFormatter.h"
#include "framework/database/net/FichierNetBase.h"

KV_RESOURCESTRING(FichierReseau_RS_CreationImpossible_S, "Impossible de créer le fichier %s")

// Opening refused because another opener's sharing forbids it (EFOpenError for other causes).
class EFPartageRefuse : public EFOpenError
{
  KV_EXCEPTION(EFPartageRefuse, EFOpenError)
};

// A stream over a POSIX descriptor that it owns (closed on destruction).
class TFluxFichier : public TStream
{
  KV_CLASSE(TFluxFichier, TStream)
  TFluxFichier(int AFd, std::string AChemin);
  ~TFluxFichier() override;

  std::int64_t Read(void* ABuffer, std::int64_t ACount) override;
  // Short writes (a full disk, a size limit) return what was written; errno tells why.
  std::int64_t Write(const void* ABuffer, std::int64_t ACount) override;
  std::int64_t Seek(std::int64_t AOffset, TSeekOrigin AOrigin) override;
  std::int64_t GetSize() override;
  void SetSize(std::int64_t ASize) override;

  int Descripteur() const { return FFd; }
  const std::string& Chemin() const { return FChemin; }
  // fsync; false (errno set) on failure.
  bool Flush();
  // fstat works and the path still names the same file.
  bool Accessible();
  // The stream now stands for another descriptor (the old one is closed).
  void Remplacer(int AFd);

private:
  int FFd;
  std::string FChemin;
};

class TFichierReseau : public TObjetInterfacable
{
  KV_CLASSE(TFichierReseau, TObjetInterfacable)
  // Over a stream (owned when ALibererFlux).
  TFichierReseau(TStream* AFlux, bool ALibererFlux);
  // Over a file: see the open rules above. AReessayer bounds the retry by DelaiReessai.
  TFichierReseau(const std::string& ANomFichier, TypeModeOuvertureFichier AMode, bool ACreerSiAbsent,
                 bool ARemplacer, bool AReessayer);
  // Over a new file with the whole content of ASource's stream.
  TFichierReseau(TFichierReseau& ASource, const std::string& ANomFichier, TypeModeOuvertureFichier AMode,
                 bool ACreerSiAbsent, bool ARemplacer, bool AReessayer);
  ~TFichierReseau() override;

  bool TryGetInterface(const TGUID& AIID, void** AObj) override;

  TBinaryFormatter* Formateur() const { return FFormateur.get(); }
  // The open mode of a file (GOF_Aucun over a stream).
  TypeModeOuvertureFichier Mode() const { return FMode; }
  TStream* Flux() const;
  // nullptr when the stream is not a file.
  TFluxFichier* FluxFichier() const;
  bool FichierAccessible();

  // How long an open with retry keeps trying a held file.
  static std::chrono::milliseconds DelaiReessai();
  static void DefinirDelaiReessai(std::chrono::milliseconds ADelai);

private:
  void Ouvrir(const std::string& ANomFichier, TypeModeOuvertureFichier AMode, bool ACreerSiAbsent, bool ARemplacer,
              bool AReessayer);

  TPossede<TBinaryFormatter> FFormateur;
  TypeModeOuvertureFichier FMode = GOF_Aucun;
};

// The sharing rules of an open mode, as locks on an open descriptor; false (errno
// EBUSY) when another open of the file forbids it.
bool VerrouillerSelonMode(int AFd, TypeModeOuvertureFichier AMode);
