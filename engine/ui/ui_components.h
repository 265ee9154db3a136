#pragma once

namespace engine {

// Registers the UI component types for templates, under their class names: "RectTransform", "Canvas",
// "Image", "Text", "Button", "Mask", "CanvasGroup", "EventSystem". Fields (all optional):
//   RectTransform {"anchorMin": [x, y], "anchorMax": [x, y], "pivot": [x, y], "sizeDelta": [w, h],
//                  "anchoredPosition": [x, y]}   (without anchoredPosition the node's position counts)
//   Canvas        {"referenceResolution": [w, h], "matchWidthOrHeight": 0, "sortOrder": 0}
//   Image         {"color": [r, g, b, a], "raycastTarget": true, "sprite": "asset key",
//                  "type": "Simple" | "Filled", "fillMethod": "Horizontal" | "Vertical" | "Radial360",
//                  "fillOrigin": 0, "fillClockwise": true, "fillAmount": 1, "preserveAspect": false}
//   Text          {"color", "raycastTarget", "text": "", "font": "asset key", "fontSize": 14,
//                  "alignment": "UpperLeft" ... "LowerRight", "lineSpacing": 1,
//                  "horizontalOverflow": "Wrap" | "Overflow"}
//   Button        {"interactable": true, "targetGraphic": "node path", "normalColor", "highlightedColor",
//                  "pressedColor", "disabledColor"}
//   Mask          {"showMaskGraphic": true}
//   CanvasGroup   {"alpha": 1, "interactable": true, "blocksRaycasts": true, "ignoreParentGroups": false}
// Unknown keys and unknown enum names fail the template with a message naming them.
// Safe to call more than once.
void RegisterUIComponents();

}  // namespace engine
