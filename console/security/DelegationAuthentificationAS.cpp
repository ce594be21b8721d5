/*
 * Writes authentication delegation settings to an IFormatter and reads them back. A delegation
 * holds a protocol, modes, spaces, a flag and a list of parameter objects; each parameter class
 * adds its own fields after the common ones. The code writes no field names, so every Deserialiser
 * must read exactly the types and the order its Serialiser wrote. Derived classes call the base
 * method first, and variable-length lists are preceded by their count. A change to one side of a
 * pair has to be made on the other.
 */
#include "console/security/DelegationAuthentificationAS.h"

#include "framework/application/XMLUtils.h"

#include <pugixml.hpp>

// The classes declared with a creation function can be instantiated through it. The two bases and
// TDelegationAvecTexteAS have none.
KV_CLASSE_IMPL(TParametresASDelegationAuthentification)
KV_CLASSE_IMPL_CREABLE(TParametresASDelegationSaml, &KvCreerObjet<TParametresASDelegationSaml>)
KV_CLASSE_IMPL_CREABLE(TParametresASDelegationWsFed, &KvCreerObjet<TParametresASDelegationWsFed>)
KV_CLASSE_IMPL_CREABLE(TParametresASDelegationCAS, &KvCreerObjet<TParametresASDelegationCAS>)
KV_CLASSE_IMPL_CREABLE(TParametresASDelegationEduConnect, &KvCreerObjet<TParametresASDelegationEduConnect>)
KV_CLASSE_IMPL(TDelegationAuthentificationAS)
KV_CLASSE_IMPL(TDelegationAvecTexteAS)
KV_CLASSE_IMPL_CREABLE(TDelegationSamlAS, &KvCreerObjet<TDelegationSamlAS>)
KV_CLASSE_IMPL_CREABLE(TDelegationWsFedAS, &KvCreerObjet<TDelegationWsFedAS>)
KV_CLASSE_IMPL_CREABLE(TDelegationCASAS, &KvCreerObjet<TDelegationCASAS>)
KV_CLASSE_IMPL_CREABLE(TDelegationEduConnectAS, &KvCreerObjet<TDelegationEduConnectAS>)

KV_RESOURCESTRING(DelegationAuthentificationAS_RS_PasUnParametre_S,
                  "Objet de classe %s reçu à la place d'un paramètre de délégation d'authentification")

namespace
{
// The sign is checked before the conversion: -1 cast to std::size_t would become the largest value
// and the reading loops would run until the data gave out.
std::size_t CompteLuDelegationAS(IFormatter* AFormateur)
{
  std::int32_t n = AFormateur->ReadInteger();
  if (n < 0) throw EReadError("Nombre d'éléments négatif : " + std::to_string(n));
  return static_cast<std::size_t>(n);
}

// Narrows to the 32-bit integer that CompteLuDelegationAS reads back, so every count has the same
// form in the stream.
std::int32_t CompteEcritDelegationAS(std::size_t ANombre) { return static_cast<std::int32_t>(ANombre); }
}  // namespace

// ---------------------------------------------------------------------------

void TParametresASDelegationAuthentification::Definir(const TGUID& AId, const std::string& ANom, bool AActif,
                                                      const TypeModesDeLogin& AModes,
                                                      const TypeOrdinauxEspaces& AEspaces)
{
  FId = AId;
  FNom = ANom;
  FActif = AActif;
  FModes = AModes;
  FEspaces = AEspaces;
}

// These five values open the data of each parameter class, ahead of its own fields. The format
// argument is not used at this level.
void TParametresASDelegationAuthentification::Serialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation)
{
  AFormateur->WriteGUID(FId);
  AFormateur->WriteString(FNom);
  AFormateur->WriteBoolean(FActif);
  AFormateur->GetMethodesParametrees()->Ecrire(FModes);
  AFormateur->GetMethodesParametrees()->Ecrire(FEspaces);
}

// Fields are assigned as they are read, so an exception midway leaves the object partly updated.
void TParametresASDelegationAuthentification::Deserialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation)
{
  FId = AFormateur->ReadGUID();
  FNom = AFormateur->ReadString();
  FActif = AFormateur->ReadBoolean();
  FModes = AFormateur->GetMethodesParametrees()->Lire<TypeModesDeLogin>();
  FEspaces = AFormateur->GetMethodesParametrees()->Lire<TypeOrdinauxEspaces>();
}

void TParametresASDelegationSaml::DefinirSaml(const std::array<bool, 4>& ABooleens,
                                              const std::array<std::string, 4>& ATextes,
                                              TypeStatutContactServeur AStatut, const TypeClaims& AClaims)
{
  FBooleens = ABooleens;
  FTextes = ATextes;
  FStatutMetadata = AStatut;
  FClaims = AClaims;
}

void TParametresASDelegationSaml::Serialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat)
{
  TParametresASDelegationAuthentification::Serialiser(AFormateur, AFormat);
  // No count is written for the booleans or the texts, since both arrays have a fixed size of 4.
  // Changing that size would shift everything that follows in the stream.
  for (bool b : FBooleens) AFormateur->WriteBoolean(b);
  for (const std::string& t : FTextes) AFormateur->WriteString(t);
  AFormateur->GetMethodesParametrees()->Ecrire(FStatutMetadata);
  // The claims vary in number, so the count goes first. Two claims are written as 2, then Uri,
  // Description, Uri, Description.
  AFormateur->WriteInteger(CompteEcritDelegationAS(FClaims.size()));
  for (const TypeClaim& c : FClaims)
  {
    AFormateur->WriteString(c.Uri);
    AFormateur->WriteString(c.Description);
  }
}

void TParametresASDelegationSaml::Deserialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat)
{
  TParametresASDelegationAuthentification::Deserialiser(AFormateur, AFormat);
  // The loops take references so that the values read land in the arrays; their fixed size tells
  // how many to read.
  for (bool& b : FBooleens) b = AFormateur->ReadBoolean();
  for (std::string& t : FTextes) t = AFormateur->ReadString();
  FStatutMetadata = AFormateur->GetMethodesParametrees()->Lire<TypeStatutContactServeur>();
  std::size_t n = CompteLuDelegationAS(AFormateur);
  // Clearing first keeps claims from an earlier use of the object out of the result. The count has
  // already been accepted, so a negative one throws with the old claims still in place.
  FClaims.clear();
  // Grown as read: a damaged count fails on the data, not on one allocation.
  for (std::size_t i = 0; i < n; ++i)
  {
    TypeClaim c;
    c.Uri = AFormateur->ReadString();
    c.Description = AFormateur->ReadString();
    FClaims.push_back(std::move(c));
  }
}

void TParametresASDelegationWsFed::DefinirWsFed(bool ABooleen, const std::string& ATexte,
                                                TypeStatutContactServeur AStatut, const TypeParamAuthWsFed& AParam)
{
  FBooleen = ABooleen;
  FTexte = ATexte;
  FStatutMetadata = AStatut;
  FParamAuthWsFed = AParam;
}

void TParametresASDelegationWsFed::Serialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat)
{
  TParametresASDelegationAuthentification::Serialiser(AFormateur, AFormat);
  AFormateur->WriteBoolean(FBooleen);
  AFormateur->WriteString(FTexte);
  AFormateur->GetMethodesParametrees()->Ecrire(FStatutMetadata);
  // FParamAuthWsFed has its own XML form, so it is put under the root of a temporary document and
  // travels as a single string after the plain fields.
  TRef<IDOMDocument> doc = TXMLUtils::NouveauDocumentAvecRacine("WsFed");
  FParamAuthWsFed.SerialiserDansXml(doc->DocumentElement(), true);
  AFormateur->WriteString(TXMLUtils::DocumentEnChaine(doc.get(), false));
}

void TParametresASDelegationWsFed::Deserialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat)
{
  TParametresASDelegationAuthentification::Deserialiser(AFormateur, AFormat);
  FBooleen = AFormateur->ReadBoolean();
  FTexte = AFormateur->ReadString();
  FStatutMetadata = AFormateur->GetMethodesParametrees()->Lire<TypeStatutContactServeur>();
  // The string is parsed back into a document, which doc keeps alive while its root element is
  // read. The root's name is not compared with "WsFed" here.
  TRef<IDOMDocument> doc = ChargerDocumentDom(AFormateur->ReadString());
  FParamAuthWsFed.DeserialiserDepuisXml(doc->DocumentElement(), nullptr);
}

void TParametresASDelegationCAS::DefinirCas(const std::string& ATexte, const TypeParamAuthCas& AParam)
{
  FTexte = ATexte;
  FParamAuthCas = AParam;
}

void TParametresASDelegationCAS::Serialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat)
{
  TParametresASDelegationAuthentification::Serialiser(AFormateur, AFormat);
  AFormateur->WriteString(FTexte);
  // Same approach as for WsFed: the CAS settings become a small XML document, written as one
  // string after FTexte.
  TRef<IDOMDocument> doc = TXMLUtils::NouveauDocumentAvecRacine("Cas");
  FParamAuthCas.SerialiserDansXml(doc->DocumentElement());
  AFormateur->WriteString(TXMLUtils::DocumentEnChaine(doc.get(), false));
}

void TParametresASDelegationCAS::Deserialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat)
{
  TParametresASDelegationAuthentification::Deserialiser(AFormateur, AFormat);
  FTexte = AFormateur->ReadString();
  // FTexte has to be read first, as both values are plain strings and nothing in the stream would
  // reveal a swap.
  TRef<IDOMDocument> doc = ChargerDocumentDom(AFormateur->ReadString());
  FParamAuthCas.DeserialiserDepuisXml(doc->DocumentElement(), nullptr);
}

void TParametresASDelegationEduConnect::Serialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat)
{
  TParametresASDelegationAuthentification::Serialiser(AFormateur, AFormat);
  // An empty list is written as the single integer 0; "a" and "b" are written as 2, "a", "b".
  AFormateur->WriteInteger(CompteEcritDelegationAS(FChaines.size()));
  for (const std::string& c : FChaines) AFormateur->WriteString(c);
}

void TParametresASDelegationEduConnect::Deserialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat)
{
  TParametresASDelegationAuthentification::Deserialiser(AFormateur, AFormat);
  std::size_t n = CompteLuDelegationAS(AFormateur);
  // The old strings go before the new ones are appended, so reading twice into one object does not
  // accumulate them. As with the claims, the list grows one string at a time and nothing is
  // reserved from the count.
  FChaines.clear();
  for (std::size_t i = 0; i < n; ++i) FChaines.push_back(AFormateur->ReadString());
}

// ---------------------------------------------------------------------------

void TDelegationAuthentificationAS::Definir(TypeDelegationAuthentification AProtocole, const TypeModesDeLogin& AModes,
                                            const TypeOrdinauxEspaces& AEspaces, bool ADrapeau,
                                            const TypeListeParametresASDelegation& AParametres)
{
  // Assigning the list copies its references: the delegation and the caller then share the same
  // parameter objects.
  FProtocole = AProtocole;
  FModes = AModes;
  FEspaces = AEspaces;
  FDrapeau = ADrapeau;
  FParametres = AParametres;
}

void TDelegationAuthentificationAS::Serialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat)
{
  AFormateur->GetMethodesParametrees()->Ecrire(FProtocole);
  AFormateur->GetMethodesParametrees()->Ecrire(FModes);
  AFormateur->GetMethodesParametrees()->Ecrire(FEspaces);
  AFormateur->WriteBoolean(FDrapeau);
  AFormateur->WriteInteger(CompteEcritDelegationAS(FParametres.size()));
  // Each parameter is written through WriteInterface because the list can mix classes. AFormat is
  // passed on so that nested objects use the same format as the delegation.
  for (const auto& p : FParametres) AFormateur->WriteInterface(p.get(), AFormat);
}

void TDelegationAuthentificationAS::Deserialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat)
{
  // Protocol, modes, spaces, flag and count come back in the order Serialiser wrote them.
  FProtocole = AFormateur->GetMethodesParametrees()->Lire<TypeDelegationAuthentification>();
  FModes = AFormateur->GetMethodesParametrees()->Lire<TypeModesDeLogin>();
  FEspaces = AFormateur->GetMethodesParametrees()->Lire<TypeOrdinauxEspaces>();
  FDrapeau = AFormateur->ReadBoolean();
  std::size_t n = CompteLuDelegationAS(AFormateur);
  FParametres.clear();
  for (std::size_t i = 0; i < n; ++i)
  {
    TRef<IInterface> objet = AFormateur->ReadInterface(AFormat);
    // The stream may hold an object of any class, so it is asked for the parameter interface
    // before entering the list.
    TRef<IParametresASDelegation> p = Supports<IParametresASDelegation>(objet);
    // Only a real object of the wrong kind is refused. A null one passes and is stored as a null
    // entry, so the list keeps its n positions and code walking FParametres has to allow for null.
    if (objet && !p)
    {
      // The class name is only for the message; an object that is not a TObject is reported as
      // "?". Parameters read before the failure stay in FParametres.
      TObject* o = dynamic_cast<TObject*>(objet.get());
      throw EInvalidCast(DelegationAuthentificationAS_RS_PasUnParametre_S, {o ? o->ClassName() : std::string("?")});
    }
    FParametres.push_back(p);
  }
}

// The text comes after the whole base part, including all nested parameters, so it can only be
// reached once those have been read.
void TDelegationAvecTexteAS::Serialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat)
{
  TDelegationAuthentificationAS::Serialiser(AFormateur, AFormat);
  AFormateur->WriteString(FTexte);
}

void TDelegationAvecTexteAS::Deserialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat)
{
  TDelegationAuthentificationAS::Deserialiser(AFormateur, AFormat);
  FTexte = AFormateur->ReadString();
}
