// The types of the list-transfer controls: the two lists, the four move requests and
// the events through which a form follows or refuses a move.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

class TObject;

enum TypeListeSelection : std::uint8_t { Origine, Destination };
enum TypeRequete : std::uint8_t { SelecVersOrig, SelecVersDest, ToutVersOrig, ToutVersDest };

// The selection moves, as against everything.
constexpr bool EstRequeteSurSelection(TypeRequete ARequete)
{
  return ARequete == SelecVersOrig || ARequete == SelecVersDest;
}

using TTriEvent = std::function<void(TObject* ASender, std::uint32_t ANouvelElementInf, std::uint32_t ANouvelElementSup)>;
using TTriAcceptEvent = std::function<bool(TObject* ASender, std::int32_t AOldPos, std::int32_t ANewPos)>;
using TRequeteAutoriser = std::function<bool(TObject* ASender)>;
using TRequetePassage = std::function<bool(TObject* ASender, std::uint32_t AElement, TypeRequete ATypeRequete)>;
using TRequeteTransfert = std::function<bool(TObject* ASender, std::uint32_t ADemandes, std::uint32_t AAccordes)>;
using TPassageEvent = std::function<void(TObject* ASender, const std::vector<std::uint32_t>& AListeElements)>;
