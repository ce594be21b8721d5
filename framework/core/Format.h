// Formatting of texts with the run time's patterns: "%[index:][-][width][.prec]type"
// with types d u x e f g n m p s, "%%" for a percent sign, "*" for a width or
// precision taken from the arguments. An index sets the argument used and the
// following specifiers continue from it.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

class TVarRec
{
public:
  enum TypeVar : std::uint8_t { vtEntier, vtNaturel, vtReel, vtTexte, vtPointeur };

  TVarRec(int v) : FType(vtEntier), FEntier(v) {}
  TVarRec(long v) : FType(vtEntier), FEntier(v) {}
  TVarRec(long long v) : FType(vtEntier), FEntier(v) {}
  TVarRec(unsigned v) : FType(vtNaturel), FNaturel(v) {}
  TVarRec(unsigned long v) : FType(vtNaturel), FNaturel(v) {}
  TVarRec(unsigned long long v) : FType(vtNaturel), FNaturel(v) {}
  TVarRec(double v) : FType(vtReel), FReel(v) {}
  TVarRec(const char* v) : FType(vtTexte), FTexte(v ? v : "") {}
  TVarRec(std::string_view v) : FType(vtTexte), FTexte(v) {}
  TVarRec(const std::string& v) : FType(vtTexte), FTexte(v) {}
  TVarRec(const void* v) : FType(vtPointeur), FPointeur(v) {}

  TypeVar Type() const { return FType; }
  std::int64_t Entier() const { return FEntier; }
  std::uint64_t Naturel() const { return FNaturel; }
  double Reel() const { return FReel; }
  std::string_view Texte() const { return FTexte; }
  const void* Pointeur() const { return FPointeur; }

private:
  TypeVar FType;
  union {
    std::int64_t FEntier;
    std::uint64_t FNaturel;
    double FReel;
    const void* FPointeur;
  };
  std::string_view FTexte;
};

using TArgs = std::initializer_list<TVarRec>;

// Raises EConvertError "Format '%s' incorrect ou incompatible avec l'argument" on a
// bad pattern or an argument of the wrong kind.
std::string Format(std::string_view AFormat, TArgs AArgs);
