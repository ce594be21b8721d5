// The settings of a CAS delegation as one record with its own XML form and
// defaults: the server's addresses, the login behaviour, what the first login of an
// unknown user does, the names of the attributes the CAS answer carries, the
// category values that map users to profiles, and the login errors mailed to the
// establishment.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "console/security/TypesDelegationAuthentification.h"
#include "framework/core/ResourceStrings.h"

class ICustomJournal;

KV_ENUM(TypeModePremiereConnexionCas, std::uint8_t, mpcChercherParIdentite, mpcChercherParIdProduit, mpcDoubleAuth,
        mpcRefuserAcces)
KV_ENUM(TypeAttributUtilisateurCas, std::uint8_t, aucLogin, aucCategories, aucNom, aucPrenom, aucDateNaissance,
        aucCodePostal, aucIdProduit)
KV_ENUM(TypeDestExportCasIdProduit, std::uint8_t, DEIP_Aucun, DEIP_Kosmos)
KV_ENUM(TypeErreurCAS, std::uint8_t, eCAS_IdentifiantSujet, eCAS_IdentifiantSAML, eCAS_AttributsSAML,
        eCAS_FormatSAML_Result, eCAS_FormatSAML_Namespace, eCAS_samlValidate_Statut, eCAS_samlValidate_Message,
        eCAS_serviceValidate_Statut, eCAS_serviceValidate_Message, eCAS_TicketManquant, eCAS_MethodeValidation,
        eCAS_AucunTrouve_IdCAS_sansSAML, eCAS_AucunTrouve_IdCAS_avecSAML, eCAS_AucunTrouve_Identite,
        eCAS_AucunTrouve_Identite_errIdCAS, eCAS_AucunTrouve_IdMirelto, eCAS_AucunTrouve_URLEspace,
        eCAS_AucunTrouve_AccesRefuse, eCAS_Conf_RNE, eCAS_Conf_URLServeurCAS, eCAS_Conf_Autres,
        eCAS_Conf_Certificat_NonDefini, eCAS_Conf_URLService_NonDefini, eCAS_Conf_Certificat_errService,
        eCAS_Plusieurs_IdCAS, eCAS_Plusieurs_Identite_Espaces, eCAS_Plusieurs_Identite_Homonymes,
        eCAS_Plusieurs_Identite_CP_Espaces, eCAS_Plusieurs_Identite_CP_Homonymes, eCAS_Plusieurs_IdMirelto,
        eCAS_PersonnelVSEtDirection, eEduConnect_Academie, eEduConnect_Etablissement, eEduConnect_NonTrouve,
        eEduConnect_Responsabilite, eEduConnect_VecteurIdentiteIncorrect, eEduConnect_ErreurKovalin)
using TypeListeErreursCAS = TEnsemble<TypeErreurCAS>;

// Names in stored settings, by ordinal.
inline constexpr const char* NomsXmlModePremiereConnexionCas[4] = {"ChercherParIdentite", "ChercherParIdProduit",
                                                                   "DoubleAuth", "RefuserAcces"};
inline constexpr const char* NomsXmlDestExportCasIdProduit[2] = {"Aucun", "Kosmos"};

KV_RESOURCESTRING(TypeParamAuthCas_RS_AttributLogin, "login")
KV_RESOURCESTRING(TypeParamAuthCas_RS_AttributCategories, "categories")
KV_RESOURCESTRING(TypeParamAuthCas_RS_AttributNom, "nom")
KV_RESOURCESTRING(TypeParamAuthCas_RS_AttributPrenom, "prenom")
KV_RESOURCESTRING(TypeParamAuthCas_RS_AttributDateNaissance, "dateNaissance")
KV_RESOURCESTRING(TypeParamAuthCas_RS_AttributCodePostal, "codePostal")
KV_RESOURCESTRING(TypeParamAuthCas_RS_AttributIdProduit, "idMirelto")
KV_RESOURCESTRING(TypeParamAuthCas_RS_ErreurDeserialisation, "TypeParamAuthCas : Erreur désérialisation valeur TypeErreurCAS : ")

// The errors of ordinals 11 to 17 and 24 to 29 (bit pattern 0x3F03F800).
TypeListeErreursCAS ErreursAEnvoyerCasParDefaut();
// The translatable default name of an attribute.
std::string NomAttributCasParDefaut(TypeAttributUtilisateurCas AAttribut);

struct TypeParamAuthCas
{
  std::uint32_t IDModeleConfig = 0;
  bool ModelePersonnalisee = false;
  bool LoginDirect = false;
  bool AccesInviteSansCAS = false;
  bool DirectToutLeTemps = true;
  bool DirectPasDeReponse = false;  // Initialiser leaves it as it is
  bool ConfigStandard = true;
  std::string UrlServeurCas;
  std::string UrlLoginCas;
  std::string UrlValidationCas;
  TypeModePremiereConnexionCas ModePremiereConnexion = mpcChercherParIdentite;
  bool UtiliserAttributLogin = false;
  std::array<std::string, 7> NomsAttributs;
  TypeDestExportCasIdProduit IdentifiantIntegrateur = DEIP_Aucun;
  TypeFiltresProfils FiltresCategories;
  bool ActiverEMail = false;
  std::string AdresseEMail;
  TypeListeErreursCAS ErreursAEnvoyer;

  TypeParamAuthCas() { Initialiser(); }
  // The defaults: default attribute names, category filters and errors to send.
  void Initialiser();
  void SerialiserDansXml(IDOMNode ANoeud) const;
  // Unknown error names are skipped, and written to AJournal when one is given.
  void DeserialiserDepuisXml(IDOMNode ANoeud, ICustomJournal* AJournal);
};
