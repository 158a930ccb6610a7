// Reading an exported UDDF document back with libxml2: validation against the
// UDDF 3.2.2 schema and XPath look-ups of its values (prefix u for the UDDF
// namespace).
#pragma once

#include <libxml/parser.h>
#include <libxml/xmlschemas.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

#include <filesystem>
#include <string>

#include "exchange/uddf_export.h"

// The schema's errors for the document, one a line; empty when it is valid.
inline std::string schema_errors(const std::string& schema_path, const std::string& xml) {
  std::string errors;
  // Each step runs only if the one before it gave a result, so a null validator below stands for a
  // failure at any of the three: parser context, schema or validation context.
  xmlSchemaParserCtxtPtr parser = xmlSchemaNewParserCtxt(schema_path.c_str());
  xmlSchemaPtr schema = parser ? xmlSchemaParse(parser) : nullptr;
  xmlSchemaValidCtxtPtr validator = schema ? xmlSchemaNewValidCtxt(schema) : nullptr;
  xmlDocPtr doc = xmlReadMemory(xml.data(), static_cast<int>(xml.size()), "export.uddf", nullptr,
                                XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  if (validator == nullptr) {
    errors = "the schema could not be read";
  } else if (doc == nullptr) {
    errors = "the document is no well-formed XML";
  } else {
    // The lambda captures nothing, so it can pass as libxml2's C callback; the string to fill
    // comes in through the user pointer. auto* takes the error whether the installed libxml2
    // declares it const or not. libxml2's messages end in a line feed, which puts one error on
    // each line.
    xmlSchemaSetValidStructuredErrors(
        validator,
        [](void* sink, auto* error) {
          *static_cast<std::string*>(sink) +=
              "line " + std::to_string(error->line) + ": " + (error->message ? error->message : "");
        },
        &errors);
    // A failure that reported no message still needs a text, since the caller takes an empty
    // string for a valid document.
    if (xmlSchemaValidateDoc(validator, doc) != 0 && errors.empty()) errors = "not valid";
  }
  if (doc) xmlFreeDoc(doc);
  // The validation context refers to the schema, so it is freed first.
  if (validator) xmlSchemaFreeValidCtxt(validator);
  if (schema) xmlSchemaFree(schema);
  if (parser) xmlSchemaFreeParserCtxt(parser);
  return errors;
}

// Owns the parsed document and its XPath context. Both stay null when the XML is not well-formed;
// read() then gives false and text() gives "".
class UddfDocument {
 public:
  explicit UddfDocument(const std::string& xml) {
    doc_ = xmlReadMemory(xml.data(), static_cast<int>(xml.size()), "export.uddf", nullptr,
                         XML_PARSE_NONET);
    if (doc_ != nullptr) {
      context_ = xmlXPathNewContext(doc_);
      xmlXPathRegisterNs(context_, reinterpret_cast<const xmlChar*>("u"),
                         reinterpret_cast<const xmlChar*>(UDDF_NAMESPACE));
    }
  }
  ~UddfDocument() {
    // The context points into the document, so it goes first.
    if (context_) xmlXPathFreeContext(context_);
    if (doc_) xmlFreeDoc(doc_);
  }
  UddfDocument(const UddfDocument&) = delete;
  UddfDocument& operator=(const UddfDocument&) = delete;

  bool read() const { return context_ != nullptr; }

  // The string value of an XPath expression ("" for an empty node set).
  std::string text(const std::string& path) const { return evaluate("string(" + path + ")"); }
  // Check read() first: without a document evaluate() gives "", on which std::stoi throws.
  int count(const std::string& path) const { return std::stoi(evaluate("count(" + path + ")")); }

 private:
  std::string evaluate(const std::string& expression) const {
    if (context_ == nullptr) return "";
    xmlXPathObjectPtr result =
        xmlXPathEvalExpression(reinterpret_cast<const xmlChar*>(expression.c_str()), context_);
    std::string value;
    if (result != nullptr) {
      // The cast allocates a new string, which is copied and then released with xmlFree.
      xmlChar* s = xmlXPathCastToString(result);
      value = reinterpret_cast<const char*>(s);
      xmlFree(s);
      xmlXPathFreeObject(result);
    }
    return value;
  }

  xmlDocPtr doc_ = nullptr;
  xmlXPathContextPtr context_ = nullptr;
};
