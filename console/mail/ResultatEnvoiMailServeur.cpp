#include "console/mail/ResultatEnvoiMailServeur.h"

#include <pugixml.hpp>

#include "framework/core/Exceptions.h"

KV_CLASSE_IMPL(TResultatEnvoiMailServeur)
KV_CLASSE_IMPL(TResultatEnvoiCourrier)

TResultatEnvoiMailServeur::TResultatEnvoiMailServeur(std::int32_t ANbSucces, std::int32_t ANbEchec,
                                                     TypeDestinatairesEnEchec ADestinataires)
    : FNbSucces(ANbSucces), FNbEchec(ANbEchec), FDestinatairesEnEchec(std::move(ADestinataires))
{
}

std::string TResultatEnvoiMailServeur::GetMessage() { throw Exception("not built yet"); }
void TResultatEnvoiMailServeur::Serialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat)
{
  TResultat::Serialiser(AFormateur, AFormat);
}
void TResultatEnvoiMailServeur::Deserialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat)
{
  TResultat::Deserialiser(AFormateur, AFormat);
}

TResultatEnvoiCourrier::TResultatEnvoiCourrier(std::int32_t AGenreUtilisateur, std::int32_t AIdentUtilisateur,
                                               std::int32_t ANbSucces, std::int32_t ANbEchec,
                                               TypeDestinatairesEnEchec ADestinataires)
    : FGenreUtilisateur(AGenreUtilisateur), FIdentUtilisateur(AIdentUtilisateur), FNbSucces(ANbSucces),
      FNbEchec(ANbEchec), FDestinatairesEnEchec(std::move(ADestinataires))
{
}

void TResultatEnvoiCourrier::EcrireXML(IDOMElement) { throw Exception("not built yet"); }
void TResultatEnvoiCourrier::LireXML(IDOMElement) { throw Exception("not built yet"); }
std::string TResultatEnvoiCourrier::GetMessage() { throw Exception("not built yet"); }
std::string TResultatEnvoiCourrier::GetResume() { throw Exception("not built yet"); }
std::string TResultatEnvoiCourrier::GetRapportHTML() { throw Exception("not built yet"); }
std::string TResultatEnvoiCourrier::GetTexte() { throw Exception("not built yet"); }
void TResultatEnvoiCourrier::Serialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat)
{
  TResultat::Serialiser(AFormateur, AFormat);
}
void TResultatEnvoiCourrier::Deserialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat)
{
  TResultat::Deserialiser(AFormateur, AFormat);
}

void TResultatEnvoiCourrier::SerialiserDansXml(IDOMElement ANoeud) { EcrireXML(ANoeud); }
void TResultatEnvoiCourrier::DeserialiserDepuisXml(IDOMElement ANoeud) { LireXML(ANoeud); }
