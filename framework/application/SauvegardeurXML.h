// The XML form of property sets: one child element per property, named after its
// kind, with the attributes "nom" and "val" or the value as content.
#pragma once

#include "framework/application/DomXml.h"
#include "framework/core/Proprietes.h"

KV_RESOURCESTRING(SauvegardeurXML_RS_TagInconnu_S, "Tag de type inconnu : %s")

KV_EXCEPTION_SIMPLE(EExceptionSauvegardeurXML, EExceptionSauvegardeur)

class TSauvegardeurXML : public TSauvegardeur
{
  KV_CLASSE(TSauvegardeurXML, TSauvegardeur)
  explicit TSauvegardeurXML(IDOMNode ANode);

  // Empties AProps, then reads every child element of the node; returns 0.
  std::int32_t Lire(TProprietes& AProps) override;
  // Appends one child element per property, in the set's order.
  void Ecrire(const TProprietes& AProps) override;
  void Rewind() override {}

  static void EcrireXML(const TProprietes& AProps, IDOMNode ANode);
  static std::int32_t LireXML(TProprietes& AProps, IDOMNode ANode);

private:
  pugi::xml_node_struct* FNode;  // a node handle, kept without pugixml's header
};
