// An AES-CBC cipher whose key and vector travel inside serialised records,
// each byte XORed with a one-byte mask that writers and readers share.
// The mask only keeps the key out of plain sight: whoever reads the record can
// decipher with it, so such records must travel over an enciphered channel.
#pragma once

#include "framework/core/Serialisation.h"
#include "framework/transport/I_Chiffreur.h"

class TChiffreurAESSerialisable : public TObjetSerialisable, public virtual IChiffreur
{
  KV_CLASSE(TChiffreurAESSerialisable, TObjetSerialisable)
  KV_INTERFACES(IChiffreur)
  // Always counted: it is only ever held through IChiffreur, also when a reader makes it
  // for an interface value, which does not own what it reads.
  explicit TChiffreurAESSerialisable(TArgCompte) : TObjetSerialisable(TArgCompte{true}) {}
  // A cipher over the given key and vector (16, 24 or 32 bytes; 16 bytes).
  TChiffreurAESSerialisable(std::span<const std::uint8_t> ACle, std::span<const std::uint8_t> AVecteur);
  ~TChiffreurAESSerialisable() override;

  void Serialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override;
  void Deserialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override;

  // IChiffreur, forwarded to the inner cipher
  TBytes ChiffrerTampon(const void* ASource, std::size_t ALongueur) override;
  TBytes Chiffrer(std::span<const std::uint8_t> AOctets) override;
  void ChiffrerVers(const void* ASource, std::size_t ALongueur, TBytes& AResultat) override;
  bool EstDisponible() override;
  bool TenterDechiffrerTampon(const void* ASource, std::size_t ALongueur, TBytes& AResultat) override;
  bool TenterDechiffrer(std::span<const std::uint8_t> AOctets, TBytes& AResultat) override;
  TBytes DechiffrerTampon(const void* ASource, std::size_t ALongueur) override;
  TBytes Dechiffrer(std::span<const std::uint8_t> AOctets) override;
  bool Verifier(std::span<const std::uint8_t> AClair, std::span<const std::uint8_t> AChiffre) override;
  void Controler(std::span<const std::uint8_t> AClair, std::span<const std::uint8_t> AChiffre) override;

  // The mask in force (a setting; its default is the built-in value).
  static std::uint8_t Masque();
  static void DefinirMasque(std::uint8_t AMasque);

private:
  IChiffreur& Interne();
  void Construire(TBytes ACle, TBytes AVecteur);

  TBytes FCleMasquee;
  TBytes FVecteurMasque;
  TRef<IChiffreur> FChiffreur;
};
