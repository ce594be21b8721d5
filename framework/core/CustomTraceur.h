// A structured trace writer (paragraphs, attributes, numbered and dated lines)
// over a stream it owns, with a change event.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "framework/core/Classe.h"
#include "framework/core/Format.h"

class TStream;
class TCustomTraceur;

using TTraceChangeEvent = std::function<void(TCustomTraceur* ASender, const std::string& AChaine)>;

class TCustomTraceur : public TObject
{
  KV_CLASSE(TCustomTraceur, TObject)
  // Writes at the end of the file (created when missing), which no other tracer may write
  // meanwhile; without a file, or when it cannot be opened, into memory.
  explicit TCustomTraceur(const std::string& ANomFichier = std::string());
  ~TCustomTraceur() override;
  TCustomTraceur(const TCustomTraceur&) = delete;
  TCustomTraceur& operator=(const TCustomTraceur&) = delete;

  // Every operation accepts a missing traceur and returns an empty text.
  static std::string TracerChaine(TCustomTraceur* T, const std::string& AChaine);
  static std::string TracerChaine(TCustomTraceur* T, std::string_view AFormat, TArgs AArgs);
  static std::string TracerDebutParagraphe(TCustomTraceur* T, std::int32_t ATypeParagraphe, const std::string& ANom);
  static std::string TracerFinParagraphe(TCustomTraceur* T, std::int32_t ATypeParagraphe);
  static std::string TracerAttribut(TCustomTraceur* T, const std::string& ANom, const std::string& AValeur);

  bool Actif() const { return FActif; }
  void SetActif(bool A) { FActif = A; }
  std::int32_t Indentation() const { return FIndentation; }
  void SetIndentation(std::int32_t A) { FIndentation = A < 0 ? 0 : A; }
  std::int32_t TailleIndent() const { return FTailleIndent; }
  void SetTailleIndent(std::int32_t A) { FTailleIndent = A < 1 ? 1 : A > 8 ? 8 : A; }
  TStream* Stream() const { return FStream; }
  // The traceur owns the stream set here; the one it replaces is not freed.
  void SetStream(TStream* A) { FStream = A; }
  bool AvecNumerosDeLigne() const { return FAvecNumerosDeLigne; }
  void SetAvecNumerosDeLigne(bool A) { FAvecNumerosDeLigne = A; }
  bool AvecDateEtHeure() const { return FAvecDateEtHeure; }
  void SetAvecDateEtHeure(bool A) { FAvecDateEtHeure = A; }
  void SetOnTraceChangeEvent(TTraceChangeEvent A) { FOnTraceChangeEvent = std::move(A); }

protected:
  virtual std::string FaireTracerChaine(const std::string& AChaine);
  virtual std::string FaireTracerDebutParagraphe(std::int32_t ATypeParagraphe, const std::string& ANom);
  virtual std::string FaireTracerFinParagraphe(std::int32_t ATypeParagraphe);
  virtual std::string FaireTracerAttribut(const std::string& ANom, const std::string& AValeur);

private:
  bool FActif = true;
  std::int32_t FIndentation = 0;
  std::int32_t FTailleIndent = 2;
  TStream* FStream = nullptr;
  std::int32_t FLigneCourante = 0;
  bool FAvecNumerosDeLigne = false;
  bool FAvecDateEtHeure = false;
  TTraceChangeEvent FOnTraceChangeEvent;
};
