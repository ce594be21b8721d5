// A MIME entity (RFC 2045/2046): its header lines, and either its content or its
// sub-parts with the boundary between them. A tree of them is written as the text of an
// Internet message: header lines folded at "; " and encoded when not ASCII, a preamble
// for the outermost container, boundaries and leaf contents.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "framework/core/TypeInfo.h"

class TObjetMime
{
public:
  // "Content-Type: " ATypeMedia and, when ACodage is not empty, "Content-Transfer-Encoding: " ACodage.
  TObjetMime(std::string_view ATypeMedia, std::string_view ACodage);
  virtual ~TObjetMime();
  TObjetMime(const TObjetMime&) = delete;
  TObjetMime& operator=(const TObjetMime&) = delete;

  // A whole header line, without CRLF.
  void AjouterEntete(std::string_view AEntete) { FEntetes.emplace_back(AEntete); }
  // A new sub-part, owned by this entity.
  TObjetMime* AjouterSection(std::string_view ATypeMedia, std::string_view ACodage);
  std::vector<std::string> GetEntetes() const { return FEntetes; }
  std::size_t GetNombreSections() const { return FSections.size(); }
  // REQUIRES: AIndice < GetNombreSections().
  TObjetMime* GetSection(std::size_t AIndice) const { return FSections[AIndice].get(); }
  // Frees the sub-parts; headers and content stay.
  void Vider() { FSections.clear(); }

  // Already in its transfer encoding.
  const std::string& Contenu() const { return FContenu; }
  void DefinirContenu(std::string AContenu) { FContenu = std::move(AContenu); }
  const std::string& Separateur() const { return FSeparateur; }
  void DefinirSeparateur(std::string ASeparateur) { FSeparateur = std::move(ASeparateur); }
  // With exactly one sub-part, the entity is written as that sub-part alone.
  bool ReduireSiUneSeuleSection() const { return FReduireSiUneSeuleSection; }
  void DefinirReduireSiUneSeuleSection(bool AReduire) { FReduireSiUneSeuleSection = AReduire; }

  // The entity as message text, CRLF line ends. AEntetesSuplementaires follow the own
  // headers; AConteneur: the outermost entity ("MIME-Version: 1.0" first, a preamble).
  virtual std::string EnChaine(const std::vector<std::string>& AEntetesSuplementaires, bool AConteneur) const;

  // Base64 in lines of 76 characters separated by CRLF, none after the last.
  static std::string EncoderEnBase64(std::span<const std::uint8_t> AContenu);
  // A header line folded at "; ": the first line, then each further one with a tab in front.
  static std::vector<std::string> ReplierEntete(std::string_view AEntete);

private:
  void Ecrire(std::string& ASortie, const std::vector<std::string>& AEntetesSuplementaires, bool AConteneur) const;

  std::vector<std::string> FEntetes;
  std::string FContenu;
  std::vector<std::unique_ptr<TObjetMime>> FSections;
  std::string FSeparateur;
  bool FReduireSiUneSeuleSection = false;
};
