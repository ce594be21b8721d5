// The settings of a WS-Federation delegation as one record with its own XML form,
// also carried whole on the administration channel.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "console/security/TypesDelegationAuthentification.h"
#include "framework/application/DomXml.h"
#include "framework/core/TypeInfo.h"

class ICustomJournal;

// The user attributes the provider's claims can carry (ordinals are stored).
KV_ENUM(TypeAttributUtilisateurWsFed, std::uint8_t, auwfIdentifiantUnique, auwfNom, auwfPrenom, auwfDateNaissance,
        auwfCodePostal, auwfGroupe)

struct TypeParamAuthWsFed
{
  // Read from stored settings, never written.
  std::string FEmpreinteSHA1Chiffrement;
  std::string FEntityId;
  bool RechercheParIdentite = false;
  bool LoginDirect = false;
  bool DirectToutLeTemps = false;
  bool DirectPasDeReponse = false;
  bool AccesInviteSansWsFed = false;
  // The claim type (URI) carrying each user attribute, by TypeAttributUtilisateurWsFed.
  std::array<std::string, 6> NamespacesAttributs;
  // Learnt from the provider's metadata.
  TypeClaims Claims;
  // Values of the group claim mapping a user to each profile, by TypeProfilUtilisateurCas.
  TypeFiltresProfils FiltresGroupes;
  std::string URLMetadataServeur;
  // Learnt from the provider's metadata.
  std::string UrlLogin;

  // Children of ANoeud; AAvecDonneesMetaDataServeur adds what was learnt from the metadata.
  void SerialiserDansXml(IDOMNode ANoeud, bool AAvecDonneesMetaDataServeur) const;
  // An "Attribut" whose "Type" is not an integer raises EConvertError; one outside the
  // six attributes is skipped. Without "UrlLogin" or "Claim" children those keep their values.
  void DeserialiserDepuisXml(IDOMNode ANoeud, ICustomJournal* AJournal);
};
